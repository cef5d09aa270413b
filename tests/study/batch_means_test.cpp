// Batch means of one long run through the study layer.
#include "study/batch_means.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "stat/random_stat.h"

namespace {

std::vector<uint8_t> ExampleBytes(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadModelFileBytes(std::string(EXAMPLES_DIR) + "/" + name + ".qsf", bytes),
              LoadResult::Ok);
    return bytes;
}

// The long run of the settings on the stream, and the plan of its batches.
BatchPlan LongRun(const std::vector<uint8_t>& bytes, const RunSettings& settings, uint64_t stream,
                  uint64_t streamLength, uint32_t batches, std::unique_ptr<CQueuingSystem>& model) {
    std::unique_ptr<CQueuingSystem> copy;
    EXPECT_EQ(ReadModelBytes(bytes.data(), bytes.size(), model, copy), LoadResult::Ok);
    SetRandomStream(stream, streamLength);
    PlaceUnplacedObjects(*model);
    ApplyRunSettings(settings, *model);
    RunInARow(settings, *model);
    BatchPlan plan;
    plan.modelBytes = bytes;
    plan.stream = stream;
    plan.streamLength = streamLength;
    plan.settings = settings;
    plan.endTime = model->now;
    plan.stoppedByTime = model->stopByTime != 0;
    plan.timeLimit = model->timeLimit;
    plan.batches = batches;
    plan.jobs = 4;
    return plan;
}

const BatchSeries& SeriesOf(const BatchResult& result, uint8_t object, uint8_t code) {
    for (const BatchSeries& series : result.series) {
        if (series.line.object == object && series.line.code == code &&
            series.line.requestType == kNone) {
            return series;
        }
    }
    ADD_FAILURE() << "no line " << int(object) << " " << int(code);
    return result.series.front();
}

TEST(BatchBounds, EqualStretchesOfFloats) {
    EXPECT_EQ(BatchBounds(0.0f, 10.0f, 4), (std::vector<float>{0.0f, 2.5f, 5.0f, 7.5f, 10.0f}));
    EXPECT_EQ(BatchBounds(100.0f, 130.0f, 3), (std::vector<float>{100.0f, 110.0f, 120.0f, 130.0f}));
    // Too few floats between the ends for distinct batches, or no stretch at all.
    EXPECT_TRUE(BatchBounds(16777216.0f, 16777218.0f, 4).empty());
    EXPECT_TRUE(BatchBounds(5.0f, 5.0f, 2).empty());
}

// The batches are the long run's own stretches: their arrivals add up to the long run's (each
// boundary may count the one event that ends the batch before it twice), by time after a
// warm-up and by arrivals, and the first batch starts at the warm-up.
TEST(BatchMeans, BatchesAreTheStretchesOfTheLongRun) {
    const std::vector<uint8_t> bytes = ExampleBytes("mm1");
    struct Case {
        RunSettings settings;
        uint32_t batches;
    };
    RunSettings byArrivals;
    byArrivals.arrivalLimit = 20000;
    RunSettings byTime;
    byTime.timeLimit = 30000.0f;
    byTime.warmup = 1000.0f;
    for (const Case& c : {Case{byArrivals, 10}, Case{byTime, 7}}) {
        std::unique_ptr<CQueuingSystem> model;
        const BatchPlan plan =
            LongRun(bytes, c.settings, 3, kDefaultStreamLength, c.batches, model);
        const BatchResult result = RunBatches(plan);
        ASSERT_EQ(result.end, ReplicationEnd::Completed) << result.message;
        ASSERT_EQ(result.bounds.size(), c.batches + 1u);
        EXPECT_EQ(result.bounds.front(), c.settings.warmup.value_or(0.0f));
        const BatchSeries& arrivals = SeriesOf(result, kNone, icArrivals);
        double sum = 0.0;
        for (const double x : arrivals.values) {
            sum += x;
        }
        const double whole = double(model->IntIndicator(icArrivals, kNone, kNone));
        EXPECT_GE(sum, whole);
        EXPECT_LE(sum, whole + (c.batches - 1));
        EXPECT_NEAR(arrivals.summary.mean, sum / c.batches, 1e-9);
    }
}

TEST(BatchMeans, ARunTooShortForItsBatchesIsRefused) {
    RunSettings settings;
    settings.timeLimit = 16777218.0f;
    settings.warmup = 16777216.0f;
    BatchPlan plan;
    plan.modelBytes = ExampleBytes("mm1");
    plan.settings = settings;
    plan.stoppedByTime = true;
    plan.timeLimit = 16777218.0f;
    plan.endTime = 16777218.0f;
    plan.batches = 20;
    const BatchResult result = RunBatches(plan);
    EXPECT_EQ(result.end, ReplicationEnd::Refused);
    EXPECT_NE(result.message.find("20 пакетов"), std::string::npos) << result.message;
}

// The 95 % interval of batch means covers the theory of M/M/1 (load 0.8, service 1: utilisation
// 0.8, mean wait 4) in about 95 % of long runs: 200 runs of 20000 arrivals, 20 batches each, on
// streams of 2^20 draws. Seeded by the streams, so the counts are the same on every machine and
// at any number of threads.
TEST(BatchMeans, IntervalsCoverTheTheoryOfMm1) {
    const std::vector<uint8_t> bytes = ExampleBytes("mm1");
    RunSettings settings;
    settings.arrivalLimit = 20000;
    constexpr int kRuns = 200;
    int utilisationCovered = 0;
    int waitCovered = 0;
    for (int s = 0; s < kRuns; ++s) {
        std::unique_ptr<CQueuingSystem> model;
        const BatchPlan plan = LongRun(bytes, settings, uint64_t(s), uint64_t(1) << 20, 20, model);
        const BatchResult result = RunBatches(plan);
        ASSERT_EQ(result.end, ReplicationEnd::Completed) << result.message;
        const uint8_t queue = model->FindObject("Очередь")->index;
        const uint8_t channel = model->FindObject("Прибор")->index;
        const SampleSummary& u = SeriesOf(result, channel, icUtilisation).summary;
        const SampleSummary& w = SeriesOf(result, queue, icMeanWaitTime).summary;
        utilisationCovered += std::fabs(u.mean - 0.8) <= u.halfWidth;
        waitCovered += std::fabs(w.mean - 4.0) <= w.halfWidth;
    }
    // 95 % of 200 is 190 with a standard deviation of about 3.
    EXPECT_GE(utilisationCovered, 180);
    EXPECT_LE(utilisationCovered, 199);
    EXPECT_GE(waitCovered, 170); // the wait's batches are the most correlated
    EXPECT_LE(waitCovered, 199);
    std::cout << "coverage: utilisation " << utilisationCovered << "/" << kRuns << ", mean wait "
              << waitCovered << "/" << kRuns << "\n";
}

} // namespace
