// The runs of one model as the experiment window makes them: the stop criterion, warm-up and
// request bound set over the model's own, then single runs or one-factor experiments in a row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CQueuingSystem;

struct RunSettings {
    // Overrides of the model's own stop criterion; at most one is set.
    std::optional<float> timeLimit;
    std::optional<uint32_t> arrivalLimit;
    // The model time at which the statistics of every run start afresh.
    std::optional<float> warmup;
    // Runs (or experiments) in a row, each going on from the state the one before left.
    uint32_t runs = 1;
    // The bound on requests held in the model at once; none: the model's own.
    std::optional<uint32_t> maxRequests;
    // Model time, event times and running sums in double (engine/double_time_run.h).
    bool doubleTime = false;
};

// Sets the stop criterion, the warm-up and the request bound of the settings on the model.
void ApplyRunSettings(const RunSettings& settings, CQueuingSystem& model);

// settings.runs single runs, up to the first that ends before its criterion (LastRunEnd tells).
void RunInARow(const RunSettings& settings, CQueuingSystem& model);

// The experiment window's Run on its page of dependencies, settings.runs times, up to the first
// that ends before its criterion. Empty, or the window's message when it refuses the experiment
// (no factor, no responses, a factor it cannot set).
std::string RunFactorExperiments(const RunSettings& settings, CQueuingSystem& model);
