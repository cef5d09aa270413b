// The warm-up found rather than guessed: first runs of the model on the runs' streams, as the
// runs will be made, watched at their looks, and MSER-5 on two of its series, the requests waiting
// in the queues and the mean wait of the requests taken in since the look before. The later of the
// two truncation points is the warm-up; a model without queues watches the requests in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stat/random_stat.h"
#include "study/model_runs.h"
#include "study/stop_token.h"

struct WarmupSeriesCut {
    std::string name;        // the series, in the program's words
    size_t observations = 0; // the values MSER-5 saw
    size_t dropped = 0;      // the values it cut
    float time = 0.0f;       // the model time at the end of the last value cut (0: none)
};

struct WarmupSearch {
    bool found = false;
    std::string message; // not found: why, as a sentence of its own
    float warmup = 0.0f; // the later of the cuts; 0: the run needs none
    std::vector<WarmupSeriesCut> series;
    size_t decidedBy = 0; // the series whose cut is the warm-up
    uint32_t streams = 1; // the runs watched
};

// The first runs on the streams firstStream .. firstStream + streams - 1 with the settings
// (their warm-up left out), watched; the model file's bytes as replications read them. The runs'
// series are pooled look by look, so that the transient MSER-5 sees is the mean one, not one
// run's noise.
WarmupSearch FindWarmup(const std::vector<uint8_t>& modelBytes, uint64_t firstStream,
                        uint32_t streams, uint64_t streamLength, const RunSettings& settings,
                        const StopToken* stop, RandomGenerator generator = RandomGenerator::Lcg);
