// The experiment window's settings of statistical processing: independent replications, their
// confidence level and precision target, and the warm-up. The model record has no place for
// them; a model file keeps them in a record after its end (files/model_file.h), which a reader
// of the model record alone never reaches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stat/random_stat.h"

// One indicator of the report, by names, so that it survives objects being added or deleted.
struct StudyIndicator {
    std::string object;      // empty: the whole model
    uint8_t code = 0;        // an indicator code (engine/indicator_codes.h)
    std::string requestType; // empty: all request types together

    bool operator==(const StudyIndicator&) const = default;
};

struct StudySettings {
    // The distinct streams of the program's random source at the default stream length: 2^31
    // draws hold 32 streams of 2^26, and a 33rd would repeat the first.
    static constexpr uint32_t kMostReplications = 32;

    // 1: the single run; 2 and more: replications on streams 0 .. replications - 1.
    uint32_t replications = 1;
    double confidence = 0.95;
    // Replications are added until every target's half-width is at most precision * |mean|;
    // replications is then the most.
    std::optional<double> precision;
    // The indicators the precision is for; empty: every indicator of the report.
    std::vector<StudyIndicator> precisionFor;
    // The indicator whose mean and interval the progress window draws; none: the model's mean
    // number of requests in the system.
    std::optional<StudyIndicator> chart;
    // The model time at which every run's statistics start afresh; none: no warm-up.
    std::optional<float> warmup;
    // The warm-up found before the runs by MSER-5 (study/warmup_search.h), as smo-run --warmup
    // auto finds it; warmup is then unused.
    bool warmupAuto = false;
    // The random source and the time's precision of the window's single runs and replications.
    RandomGenerator generator = RandomGenerator::Lcg;
    bool doubleTime = false;

    bool operator==(const StudySettings&) const = default;
};
