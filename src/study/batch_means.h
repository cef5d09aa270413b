// Batch means of one long run: the run's stretch of model time after its warm-up is cut into B
// batches of equal length, every report indicator is taken over each batch, and the B values give
// a mean with a Student t half-width (B - 1 degrees of freedom) and the lag-1 correlation that
// tells whether the batches are long enough to be independent.
//
// Batch k is the run on the same stream stopped by time at its end with its statistics started
// afresh at its start, as `--time T(k+1) --warmup T(k)` would run it: up to T(k+1) its requests
// are those of the long run, event for event, so the batch's indicators are the long run's over
// that stretch and the run itself needs no hook. The price is model time: batch k simulates from
// 0 to T(k+1), all of them (B + 1) / 2 long runs, which the threads share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/replication_stats.h"
#include "analysis/report_layout.h"
#include "study/model_runs.h"
#include "study/replications.h"
#include "study/stop_token.h"

struct BatchPlan {
    std::vector<uint8_t> modelBytes;
    uint64_t stream = 0;
    uint64_t streamLength = kDefaultStreamLength;
    RandomGenerator generator = RandomGenerator::Lcg;
    // The long run's settings (one run); its warm-up, if any, starts the first batch.
    RunSettings settings;
    // The model time the long run ended at, and whether it stopped by time (at settings' or the
    // model's time limit) or by arrivals (its last event at endTime ends the last batch).
    float endTime = 0.0f;
    bool stoppedByTime = false;
    float timeLimit = 0.0f;
    uint32_t batches = 20;
    double confidence = 0.95;
    unsigned jobs = 0; // 0: one per core
    const StopToken* stop = nullptr;
};

struct BatchSeries {
    ReportLine line;
    std::vector<double> values; // one per batch, in time order
    SampleSummary summary;
    std::optional<double> lag1; // Lag1Correlation of the values
};

struct BatchResult {
    ReplicationEnd end = ReplicationEnd::Completed;
    std::string message; // Refused, RunEndedEarly: why
    ReportModel model;
    std::vector<ReportSection> layout;
    std::vector<float> bounds; // B + 1 model times, the batches' starts and the last one's end
    std::vector<BatchSeries> series;
    double confidence = 0.95;
    // The lines whose batch means are correlated too much (Lag1TooLarge), among each queue's
    // mean wait and each channel's utilisation.
    std::vector<ReportLine> correlated;
};

// The B + 1 bounds of the batches over [start, end]: equal stretches of model time, each bound
// a float; empty when the floats between start and end are too few for B distinct batches.
std::vector<float> BatchBounds(float start, float end, uint32_t batches);

BatchResult RunBatches(const BatchPlan& plan);
