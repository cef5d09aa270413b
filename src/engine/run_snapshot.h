// What a window may know of a run while it goes: a copy of the run's state taken at the run's
// check (CRunObserver::RunProgress) or as it ends (RunEnding). The windows read the copy only,
// never the objects' run-only fields, and taking it changes nothing of the run.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model_time.h"

SMO_ENGINE_BEGIN

class CQueuingSystem;

struct ObjectSnapshot {
    uint8_t kind = 0;
    // A generator: the requests it created; a queue: the requests waiting; a channel: its busy
    // devices; a dispose: the requests it received. Counted since the statistics started.
    uint32_t count = 0;
    // A queue: the longest it has been; a channel: its devices.
    uint32_t most = 0;
    // A channel with failures that is failed now (in repair).
    bool failed = false;
    // A channel: the share of its devices' time busy since the statistics started, 0 to 1.
    float utilisation = 0.0f;
    // A channel: where its devices start in RunSnapshot::busy.
    uint32_t firstDevice = 0;
};

struct RunSnapshot {
    // Taken during a run; false for a snapshot never taken.
    bool taken = false;
    float now = 0.0f;
    uint32_t entered = 0;
    // The events processed since the run started.
    uint64_t events = 0;
    // The requests in the model now.
    uint32_t inSystem = 0;
    // The object whose event comes next, and its time; 255 when no event is listed.
    uint8_t next = 255;
    float nextTime = 0.0f;
    std::vector<ObjectSnapshot> objects;
    // Per device of every channel, in the channels' order: 1 while it serves a request.
    std::vector<uint8_t> busy;

    // The device's state, for a channel's object index and the device's number.
    bool DeviceBusy(uint8_t object, uint8_t device) const {
        return busy[objects[object].firstDevice + device] != 0;
    }
};

// Fills snapshot from the model in the middle of a run (between two events). Reuses the
// snapshot's storage: after the first call for a model it allocates nothing.
void TakeRunSnapshot(const CQueuingSystem& model, RunSnapshot& snapshot);

SMO_ENGINE_END
