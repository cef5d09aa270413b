/*
 * Copies the state of a running model into plain data that can be read without touching the model.
 * TakeRunSnapshot first sizes the storage, then fills one entry per object according to its kind.
 * The devices of all channels share one flat array, in which each channel owns a consecutive
 * stretch starting at its firstDevice.
 */
#include "engine/run_snapshot.h"

#include <algorithm>

#include "engine/object_calls.h"
#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

namespace {

// The busy share of a channel's devices since `start`: the services ended, plus what the
// services under way have run so far.
float Utilisation(const CChannel& channel, double now, double start) {
    // Device time available: with 2 devices from 100 to 110 it is 20. If ended services gave 6 and
    // one running since 106 adds 4, the share is 10 / 20 = 0.5.
    const double span = (now - start) * double(channel.deviceCount);
    // Written as a negation so that a span that is not a number also returns 0, as does a snapshot
    // at the very start.
    if (!(span > 0.0))
        return 0.0f;
    double busy = double(channel.avgService);
    uint8_t device = channel.devices.first;
    for (uint8_t k = 0; k < channel.devices.busy; ++k, device = channel.devices.Next(device))
        busy += std::max(0.0, now - double(channel.devices.Item(device).startTime));
    return float(std::clamp(busy / span, 0.0, 1.0));
}

} // namespace

void TakeRunSnapshot(const CQueuingSystem& model, RunSnapshot& snapshot) {
    snapshot.taken = true;
    snapshot.now = model.now;
    snapshot.entered = model.entered;
    snapshot.events = model.EventsDone();
    snapshot.inSystem = model.RequestsInModel();
    snapshot.next = model.events.active ? model.events.HeadIndex() : kNone;
    // With no event listed, the current time stands in for the next one.
    snapshot.nextTime = model.events.active ? model.events.HeadTime() : model.now;
    snapshot.objects.resize(model.objectCount);
    size_t devices = 0;
    for (uint8_t i = 0; i < model.objectCount; ++i) {
        if (model.objects[i]->kind == okChannel)
            devices += static_cast<const CChannel&>(*model.objects[i]).devices.size;
    }
    // Clears the marks of the previous snapshot as well as setting the size.
    snapshot.busy.assign(devices, 0);
    uint32_t firstDevice = 0;
    for (uint8_t i = 0; i < model.objectCount; ++i) {
        const CQSObject& object = *model.objects[i];
        ObjectSnapshot& shot = snapshot.objects[i];
        // The entry is reused, so fields that this kind does not set would otherwise keep old
        // values.
        shot = ObjectSnapshot{};
        shot.kind = object.kind;
        switch (KindOf(object)) {
        case okGenerator:
            shot.count = static_cast<const CGenerator&>(object).RequestsMade();
            break;
        case okQueue: {
            const auto& queue = static_cast<const CQueue&>(object);
            shot.count = queue.Waiting(0);
            shot.most = queue.LongestSoFar();
            break;
        }
        case okChannel: {
            const auto& channel = static_cast<const CChannel&>(object);
            const CDeviceList& list = channel.devices;
            shot.count = list.busy;
            shot.most = list.size;
            shot.failed = channel.failuresOn != 0 && channel.failed != 0;
            shot.utilisation = Utilisation(channel, model.now, model.StatisticsStart());
            shot.firstDevice = firstDevice;
            // Busy devices are chained through the list from first, and their numbers need not be
            // consecutive.
            uint8_t device = list.first;
            for (uint8_t k = 0; k < list.busy; ++k, device = list.Next(device))
                snapshot.busy[firstDevice + device] = 1;
            // Advances by all devices, idle ones included: after a channel of 3, the next one's
            // device 1 is at busy[4].
            firstDevice += list.size;
            break;
        }
        case okDispose:
            shot.count = static_cast<const CDispose&>(object).Received();
            break;
        }
    }
}

SMO_ENGINE_END
