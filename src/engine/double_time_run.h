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
    uint8_t code = 0; // of the last Run
};

// The settings of a run that the record does not hold.
struct DoubleTimeSettings {
    float warmupTime = 0.0f;
    uint32_t requestLimit = 0;
    uint32_t runs = 1;
    uint8_t factorRun = 0;
    // Called where a run asks its observer (engine/run_control.h), with the run's model time,
    // arrivals and state so far; true stops the run. May be empty.
    std::function<bool(double now, uint32_t entered, const RunEndRecord& state)> progress;
};

// `runs` runs of the model in a row in double time, as its own Run makes them (single runs, or
// one-factor experiments when factorRun is set), up to the first that ends before its criterion
// or, for an experiment, is refused. The model then holds their results in place, as after its
// own Run, and its observer has watched them (the model's time and arrivals kept up to date
// meanwhile). Returns the last Run's code.
uint8_t RunInDoubleTime(CQueuingSystem& model, uint32_t runs);

// The double build's side: runs the model of record, returns the record after the runs.
std::vector<uint8_t> RunRecordInDoubleTime(const std::vector<uint8_t>& record,
                                           const DoubleTimeSettings& settings, RunEndRecord& end);
