// Runs whose model time, event times and running sums are double: the model goes over to the
// engine's double build as the bytes of its record, runs there, and comes back with its results
// rounded once to the float fields a model keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CQueuingSystem;

// What a run leaves beside its record, which the queries after it read (CQueuingSystem).
struct RunEndRecord {
    uint8_t end = 0; // a RunEnd
    uint8_t fullestObject = 255;
    uint8_t countedObject = 255;
    uint8_t firstCycleCut = 255;
    uint8_t runLevel = 0;
    uint8_t levelsDone = 0;
    bool outOfMemory = false;
    bool warmupPending = false;
    float statisticsStart = 0.0f;
    uint64_t cycleCuts = 0;
    uint64_t events = 0;
};

// The settings of a run that the record does not hold.
struct DoubleTimeSettings {
    float warmupTime = 0.0f;
    uint32_t requestLimit = 0;
    uint32_t runs = 1;
    // Called where a run asks its observer (engine/run_control.h), with the run's model time and
    // arrivals; true stops the run. May be empty.
    std::function<bool(double now, uint32_t entered)> progress;
};

// `runs` single runs in a row of the model in double time, up to the first that ends before its
// criterion, as the model's own Run makes them. Returns the model they leave, with the results
// of the last one and the model's run settings and observer (which watches model, its time and
// arrivals kept up to date meanwhile); model itself keeps its state from before.
std::unique_ptr<CQueuingSystem> RunInDoubleTime(CQueuingSystem& model, uint32_t runs);

// The double build's side: runs the model of record, returns the record after the runs.
std::vector<uint8_t> RunRecordInDoubleTime(const std::vector<uint8_t>& record,
                                           const DoubleTimeSettings& settings, RunEndRecord& end);
