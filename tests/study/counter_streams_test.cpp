// Replications on the counter-based generator: reproducible whatever the threads, independent
// from stream to stream, and common to the variants of a model on one stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>

#include "engine/channel.h"
#include "engine/generator.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "stat/random_stat.h"
#include "study/replications.h"

namespace {

std::vector<uint8_t> ExampleBytes(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadModelFileBytes(std::string(EXAMPLES_DIR) + "/" + name + ".qsf", bytes),
              LoadResult::Ok);
    return bytes;
}

std::unique_ptr<CQueuingSystem> ReadModel(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    EXPECT_EQ(ReadModelBytes(bytes.data(), bytes.size(), model, copy), LoadResult::Ok);
    return model;
}

uint8_t ObjectOfKind(const CQueuingSystem& model, uint8_t kind) {
    for (uint8_t i = 0; i < model.objectCount; ++i) {
        if (model.objects[i]->kind == kind) {
            return i;
        }
    }
    ADD_FAILURE() << "no object of kind " << int(kind);
    return 0;
}

// What a run of M/M/1 (the example: arrival mean 1.25, service mean 1) tells of its queue and
// its channel.
struct MM1Run {
    double meanWait = 0.0;
    double utilisation = 0.0;
};

// A run of the arrivals on the stream, with the interval's mean and the channel's service mean
// changed where they are given.
MM1Run RunMM1(RandomGenerator generator, uint64_t stream, uint64_t length, uint32_t arrivals,
              double serviceMean = 0.0, double intervalMean = 0.0, bool constantService = false) {
    static const std::vector<uint8_t> bytes = ExampleBytes("mm1");
    const std::unique_ptr<CQueuingSystem> model = ReadModel(bytes);
    if (serviceMean > 0.0) {
        auto& channel = static_cast<CChannel&>(*model->objects[ObjectOfKind(*model, okChannel)]);
        for (DLaw& law : channel.serviceLaws) {
            law = constantService ? DLaw{lkDeterministic, float(serviceMean), 0.0f}
                                  : DLaw{lkExponential, float(1.0 / serviceMean), 0.0f};
        }
    }
    if (intervalMean > 0.0) {
        auto& generatorObject =
            static_cast<CGenerator&>(*model->objects[ObjectOfKind(*model, okGenerator)]);
        generatorObject.intervalLaw = {lkExponential, float(1.0 / intervalMean), 0.0f};
    }
    SetRunStream(generator, stream, length);
    RunSettings settings;
    settings.arrivalLimit = arrivals;
    ApplyRunSettings(settings, *model);
    RunInARow(settings, *model);
    EXPECT_EQ(model->LastRunEnd(), rnCriterion);
    return {model->FloatIndicator(icMeanWaitTime, ObjectOfKind(*model, okQueue), kNone),
            model->FloatIndicator(icUtilisation, ObjectOfKind(*model, okChannel), kNone)};
}

double Mean(const std::vector<double>& x) {
    return std::accumulate(x.begin(), x.end(), 0.0) / double(x.size());
}

double Variance(const std::vector<double>& x) {
    const double m = Mean(x);
    double sum = 0.0;
    for (const double v : x) {
        sum += (v - m) * (v - m);
    }
    return sum / double(x.size() - 1);
}

double Correlation(const std::vector<double>& x, const std::vector<double>& y) {
    const double mx = Mean(x);
    const double my = Mean(y);
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

TEST(CounterStreams, RepeatTheRunAloneWhateverTheThreads) {
    ReplicationPlan plan;
    plan.modelBytes = ExampleBytes("priorities");
    plan.generator = RandomGenerator::Philox;
    // Far past the last of the 32-bit source's streams: every key is a stream of its own.
    plan.firstStream = uint64_t(1) << 40;
    plan.count = 6;
    plan.settings.arrivalLimit = 800;
    plan.jobs = 1;
    const ReplicationResult one = RunReplications(plan);
    plan.jobs = 4;
    const ReplicationResult four = RunReplications(plan);
    ASSERT_EQ(one.end, ReplicationEnd::Completed) << one.message;
    ASSERT_EQ(four.end, ReplicationEnd::Completed) << four.message;
    EXPECT_EQ(one.conditions.generator, RandomGenerator::Philox);
    ASSERT_EQ(one.series.size(), four.series.size());
    for (size_t k = 0; k < one.series.size(); ++k) {
        ASSERT_EQ(one.series[k].values.size(), 6u);
        EXPECT_EQ(std::memcmp(one.series[k].values.data(), four.series[k].values.data(),
                              6 * sizeof(double)),
                  0)
            << ReportLineLabel(one.model, one.series[k].line);
    }

    // Each replication is the run alone on its stream, and another stream runs otherwise.
    const std::unique_ptr<CQueuingSystem> alone = ReadModel(plan.modelBytes);
    SetRunStream(RandomGenerator::Philox, plan.firstStream + 2, 0);
    ApplyRunSettings(plan.settings, *alone);
    RunInARow(plan.settings, *alone);
    const std::vector<double> values = ReportValues(*alone, one.layout);
    size_t differing = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        EXPECT_EQ(std::memcmp(&one.series[k].values[2], &values[k], sizeof(double)), 0)
            << ReportLineLabel(one.model, one.series[k].line);
        differing += one.series[k].values[2] != one.series[k].values[3];
    }
    EXPECT_GT(differing, values.size() / 3);

    // The plan's generator is the one its replications draw from: the same stream numbers on
    // the program's own give other values.
    plan.generator = RandomGenerator::Lcg;
    plan.firstStream = 2;
    plan.count = 2;
    plan.jobs = 2;
    const ReplicationResult own = RunReplications(plan);
    ASSERT_EQ(own.end, ReplicationEnd::Completed);
    plan.generator = RandomGenerator::Philox;
    const ReplicationResult counter = RunReplications(plan);
    ASSERT_EQ(counter.end, ReplicationEnd::Completed);
    size_t otherwise = 0;
    for (size_t k = 0; k < own.series.size(); ++k) {
        otherwise += own.series[k].values != counter.series[k].values;
    }
    EXPECT_GT(otherwise, own.series.size() / 2);
}

// Per-replication mean waits of 1000 pairs of streams: the streams of a pair are unrelated on
// the counter-based generator, whatever their keys, while the 32-bit source's streams 2^30
// draws apart (streams 0 and 16 at the default length) differ only in the top bit of every
// value, u against u ± 1/2, and their results are correlated. The service is constant, so that
// only the arrivals draw and a draw of one stream keeps its place on the other: the relation
// shows whole (about -0.21) instead of being blurred by draws changing roles.
TEST(CounterStreams, PairsOfStreamsAreUncorrelated) {
    constexpr size_t kPairs = 1000;
    constexpr uint32_t kArrivals = 200;
    struct Row {
        RandomGenerator generator;
        uint64_t length;
        uint64_t first, second, step; // pair k: streams first + k step and second + k step
        bool related;
    };
    const Row rows[] = {
        // 2^20 draws a stream: stream s + 1024 is stream s with the top bit of each value flipped.
        {RandomGenerator::Lcg, uint64_t(1) << 20, 0, 1024, 1, true},
        {RandomGenerator::Philox, 0, 0, 16, 32, false},
        {RandomGenerator::Philox, 0, 8, 24, 32, false},
        {RandomGenerator::Philox, 0, 0, 1, 32, false},
    };
    // Under independence r has the standard error 1/sqrt(n - 1), about 0.032.
    const double standardError = 1.0 / std::sqrt(double(kPairs - 1));
    for (const Row& row : rows) {
        SCOPED_TRACE("streams " + std::to_string(row.first) + " and " + std::to_string(row.second) +
                     (row.generator == RandomGenerator::Philox ? " of philox" : " of lcg"));
        std::vector<double> x;
        std::vector<double> y;
        for (size_t k = 0; k < kPairs; ++k) {
            x.push_back(RunMM1(row.generator, row.first + k * row.step, row.length, kArrivals, 1.0,
                               0.0, true)
                            .meanWait);
            y.push_back(RunMM1(row.generator, row.second + k * row.step, row.length, kArrivals, 1.0,
                               0.0, true)
                            .meanWait);
        }
        const double r = Correlation(x, y);
        if (row.related) {
            EXPECT_LT(r, -5 * standardError) << "r = " << r;
        } else {
            EXPECT_LT(std::fabs(r), 3 * standardError) << "r = " << r;
        }
    }
}

// Two variants of M/M/1, service mean 1.0 against 1.1 at arrival mean 2: on the same stream they
// share their arrivals and their services' uniforms, so the difference of their mean waits varies
// far less than between independent streams (a ratio of about 0.08; README, "A research-grade
// generator").
TEST(CounterStreams, VariantsOnOneStreamShareTheirRandomNumbers) {
    constexpr size_t kReplications = 300;
    constexpr uint32_t kArrivals = 2000;
    std::vector<double> common;
    std::vector<double> independent;
    for (size_t k = 0; k < kReplications; ++k) {
        const double a = RunMM1(RandomGenerator::Philox, k, 0, kArrivals, 1.0, 2.0).meanWait;
        common.push_back(RunMM1(RandomGenerator::Philox, k, 0, kArrivals, 1.1, 2.0).meanWait - a);
        independent.push_back(
            RunMM1(RandomGenerator::Philox, k + kReplications, 0, kArrivals, 1.1, 2.0).meanWait -
            a);
    }
    const double ratio = Variance(common) / Variance(independent);
    EXPECT_LT(ratio, 0.3) << "ratio " << ratio;
    // With the same numbers every service is longer by the same factor: no run of the slower
    // variant waits less.
    for (size_t k = 0; k < kReplications; ++k) {
        EXPECT_GE(common[k], 0.0) << "stream " << k;
    }
}

} // namespace
