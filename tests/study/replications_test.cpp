// Replications through the study layer: a plan in, a typed result out.
#include "study/replications.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "stat/random_stat.h"
#include "study/theory_replications.h"

namespace {

// Runs plans through RunReplications and RunFactorReplications and holds the results against
// independent references, chiefly the same model run alone on the same stream. Plan builds the
// input from an example model, RunAlone makes the reference run, and ExpectSameTables compares
// whole results through Same, bit for bit. Most tests change one plan and run it again, so a
// setting made for an earlier check stays in force until it is cleared. Callbacks on plans with
// several jobs take a mutex, because they write to the test's variables from worker threads. The
// last test lowers the address space limit of its process and therefore does its work in a child.
std::vector<uint8_t> ExampleBytes(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadModelFileBytes(std::string(EXAMPLES_DIR) + "/" + name + ".qsf", bytes),
              LoadResult::Ok);
    return bytes;
}

// Only the model, the count and the arrival limit are set here; streams, jobs, confidence and the
// rest keep the plan's defaults until a test changes them. The arrival limit is set even for 0, so
// a test that stops by time has to reset it.
ReplicationPlan Plan(const std::string& example, uint32_t count, uint32_t arrivals) {
    ReplicationPlan plan;
    plan.modelBytes = ExampleBytes(example);
    plan.count = count;
    plan.settings.arrivalLimit = arrivals;
    return plan;
}

// ReadModelBytes fills two models, and the second is dropped on return. A failed read is recorded
// without ending the test, so the caller goes on with whatever the first pointer holds.
std::unique_ptr<CQueuingSystem> ReadModel(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    EXPECT_EQ(ReadModelBytes(bytes.data(), bytes.size(), model, copy), LoadResult::Ok);
    return model;
}

// The model of the plan run alone on one stream, as a replication on it runs.
std::unique_ptr<CQueuingSystem> RunAlone(const ReplicationPlan& plan, uint64_t stream) {
    std::unique_ptr<CQueuingSystem> model = ReadModel(plan.modelBytes);
    // The stream is chosen by a call that does not name the model, so it has to come before the
    // run that draws from it. Without it the run would go on from wherever earlier draws had left
    // the generator.
    SetRandomStream(stream, plan.streamLength);
    ApplyRunSettings(plan.settings, *model);
    RunInARow(plan.settings, *model);
    return model;
}

// Equal bits, NaN included.
bool Same(double a, double b) {
    // With == two NaNs of the same bits would differ, and 0.0 would pass for -0.0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The sizes are asserted before anything is indexed by them. A failed ASSERT leaves only this
// function, so the calling test carries on after it with the failure recorded.
void ExpectSameTables(const ReplicationResult& a, const ReplicationResult& b) {
    EXPECT_EQ(a.streams, b.streams);
    ASSERT_EQ(a.series.size(), b.series.size());
    for (size_t k = 0; k < a.series.size(); ++k) {
        SCOPED_TRACE(ReportLineLabel(a.model, a.series[k].line));
        EXPECT_EQ(a.series[k].line, b.series[k].line);
        ASSERT_EQ(a.series[k].values.size(), b.series[k].values.size());
        for (size_t r = 0; r < a.series[k].values.size(); ++r) {
            EXPECT_TRUE(Same(a.series[k].values[r], b.series[k].values[r])) << "replication " << r;
        }
        EXPECT_TRUE(Same(a.series[k].summary.mean, b.series[k].summary.mean));
        EXPECT_TRUE(Same(a.series[k].summary.halfWidth, b.series[k].summary.halfWidth));
    }
}

// A linear search by the whole line: object, code and request type. A missing line is a recorded
// failure and the first series stands in, so the result must have at least one. The reference
// points into the result, which has to outlive it.
const IndicatorSeries& SeriesOf(const ReplicationResult& result, const ReportLine& line) {
    for (const IndicatorSeries& series : result.series) {
        if (series.line == line) {
            return series;
        }
    }
    ADD_FAILURE() << "no series for code " << int(line.code);
    return result.series.front();
}

TEST(Replications, EachReplicationIsTheRunAloneOnItsStreamWhateverTheThreads) {
    ReplicationPlan plan = Plan("priorities", 5, 800);
    // Starting at 3 keeps a replication's index apart from its stream number, so that taking one
    // for the other would show: stream 7 is index 4.
    plan.firstStream = 3;
    plan.jobs = 1;
    const ReplicationResult one = RunReplications(plan);
    plan.jobs = 3;
    const ReplicationResult three = RunReplications(plan);
    ASSERT_EQ(one.end, ReplicationEnd::Completed);
    EXPECT_EQ(one.streams, (std::vector<uint64_t>{3, 4, 5, 6, 7}));
    ExpectSameTables(one, three);

    // Every line of the report has its series, in the layout's order, typed by request type.
    size_t lines = 0;
    for (const ReportSection& section : one.layout) {
        lines += section.lines.size();
    }
    // One series per line, counted over all sections, is what lets the flat index k below address
    // both the series and the values that ReportValues gives for the same layout.
    ASSERT_EQ(one.series.size(), lines);
    EXPECT_GT(one.model.requestTypes.size(), 1u);
    // The first and the last of the five streams, found at indices 0 and 4 of each series.
    for (const uint64_t stream : {uint64_t(3), uint64_t(7)}) {
        const std::unique_ptr<CQueuingSystem> alone = RunAlone(plan, stream);
        const std::vector<double> values = ReportValues(*alone, one.layout);
        for (size_t k = 0; k < values.size(); ++k) {
            EXPECT_TRUE(Same(one.series[k].values[stream - 3], values[k]))
                << ReportLineLabel(one.model, one.series[k].line) << " on stream " << stream;
        }
    }
    // Counts are whole, the rest the floats the run keeps.
    const std::unique_ptr<CQueuingSystem> first = RunAlone(plan, 3);
    EXPECT_EQ(SeriesOf(one, {kNone, icArrivals, 1}).values[0],
              double(first->IntIndicator(icArrivals, kNone, 1)));
    EXPECT_EQ(SeriesOf(one, {kNone, icThroughput, kNone}).values[0],
              double(first->FloatIndicator(icThroughput, kNone, kNone)));

    const IndicatorSeries& arrivals = SeriesOf(one, {kNone, icArrivals, kNone});
    // The same function over the same values at the same confidence gives the same doubles, so
    // exact equality is right here and no tolerance is needed.
    const SampleSummary expected = Summarize(arrivals.values, plan.confidence);
    EXPECT_EQ(arrivals.summary.mean, expected.mean);
    EXPECT_EQ(arrivals.summary.halfWidth, expected.halfWidth);
    EXPECT_EQ(one.conditions.arrivalLimit, 800u);
    EXPECT_FALSE(one.conditions.stopByTime);
}

TEST(Replications, PrecisionTakesTheSmallestCountThatMeetsItWhateverTheRounds) {
    ReplicationPlan plan = Plan("mm1", 40, 2000);
    // The streams share 2^31 draws, and 2^31 / 2^24 = 128. At 2^26 draws a stream there would be
    // 32, too few for the 40 replications of this plan, and it would be refused.
    plan.streamLength = uint64_t(1) << 24; // 128 distinct streams
    // Every replication, for the counts a precision could take.
    plan.jobs = 4;
    // No precision is set yet, so all 40 replications run. The first n values of a series are then
    // what a study that stops after n replications has to go by.
    const ReplicationResult everything = RunReplications(plan);
    ASSERT_EQ(everything.end, ReplicationEnd::Completed);
    // The reference answer by brute force: the smallest n from 5 up at which every targeted
    // series, cut to its first n values, is precise enough. An empty list of targets means every
    // series. It gives 0 when no n up to the plan's count will do, which the assertion on the
    // expected count then rejects.
    auto smallest = [&](double precision, const std::vector<ReportLine>& targets) {
        for (size_t n = 5; n <= plan.count; ++n) {
            bool all = true;
            for (const IndicatorSeries& series : everything.series) {
                if (targets.empty() ||
                    std::find(targets.begin(), targets.end(), series.line) != targets.end()) {
                    const std::vector<double> first(series.values.begin(),
                                                    series.values.begin() + ptrdiff_t(n));
                    // Once one series has missed the precision, the && skips the summaries of the
                    // others for this n.
                    all = all && PreciseEnough(Summarize(first, plan.confidence), precision);
                }
            }
            if (all) {
                return n;
            }
        }
        return size_t(0);
    };

    const ReportLine wait{1, icMeanWaitTime, kNone}; // "Очередь"
    const ReportLine inSystem{kNone, icMeanInSystem, kNone};
    // A loose precision over every line, a tighter one on a single line, and one that two lines
    // have to meet together.
    const struct {
        double precision;
        std::vector<ReportLine> targets;
    } cases[] = {{0.5, {}}, {0.1, {wait}}, {0.2, {inSystem, {kNone, icArrivals, kNone}}}};
    for (const auto& c : cases) {
        const size_t expected = smallest(c.precision, c.targets);
        // Past the first round of 5, so that rounds of other sizes could take another count.
        ASSERT_GT(expected, 5u);
        // The number of threads may change how many replications are run at a time, but not how
        // many are kept: each of the three has to end on the same expected count.
        for (const unsigned jobs : {1u, 3u, 7u}) {
            SCOPED_TRACE("precision " + std::to_string(c.precision) + ", jobs " +
                         std::to_string(jobs));
            plan.precision = c.precision;
            plan.precisionTargets = c.targets;
            plan.jobs = jobs;
            const ReplicationResult result = RunReplications(plan);
            ASSERT_EQ(result.end, ReplicationEnd::Completed);
            ASSERT_TRUE(result.precision);
            EXPECT_TRUE(result.precision->reached);
            ASSERT_EQ(result.streams.size(), expected);
            EXPECT_EQ(result.series.front().values.size(), expected);
            // decidedBy is an optional index into the series, hence the assertion before it is
            // dereferenced. With targets named, the line it leads to has to be one of them.
            ASSERT_TRUE(result.precision->decidedBy);
            if (!c.targets.empty()) {
                const ReportLine decider = result.series[*result.precision->decidedBy].line;
                EXPECT_NE(std::find(c.targets.begin(), c.targets.end(), decider), c.targets.end());
            }
        }
    }

    // Out of reach: all of them are taken.
    plan.precisionTargets.clear();
    // A precision that six replications of 2000 arrivals do not reach. The outcome still names a
    // deciding line, though the precision is not met.
    plan.precision = 1e-6;
    plan.count = 6;
    const ReplicationResult unreached = RunReplications(plan);
    ASSERT_TRUE(unreached.precision);
    EXPECT_FALSE(unreached.precision->reached);
    EXPECT_EQ(unreached.streams.size(), 6u);
    EXPECT_TRUE(unreached.precision->decidedBy);
}

TEST(Replications, AStopBetweenReplicationsKeepsTheOnesThatCompleted) {
    StopToken stop;
    ReplicationPlan plan = Plan("tandem", 6, 500);
    plan.jobs = 1;
    plan.stop = &stop;
    std::vector<ReplicationProgress> told;
    // With one job the replications follow one another, so the callback needs no lock. The stop is
    // asked as the second one finishes, and the third does not start: streams 0 and 1 are kept and
    // progress is told twice.
    plan.progress = [&](const ReplicationProgress& progress) {
        told.push_back(progress);
        if (progress.finished == 2) {
            stop.RequestStop();
        }
    };
    const ReplicationResult stopped = RunReplications(plan);
    EXPECT_EQ(stopped.end, ReplicationEnd::Stopped);
    EXPECT_EQ(stopped.planned, 6u);
    EXPECT_EQ(stopped.streams, (std::vector<uint64_t>{0, 1}));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].stream, 1u);
    EXPECT_EQ(told[1].planned, 6u);

    // The token has already been asked to stop, so it has to go before the plan can run again; the
    // callback goes too, or it would add to the list of what was told.
    plan.stop = nullptr;
    plan.progress = nullptr;
    plan.count = 2;
    // A study stopped after two replications has the tables of a study planned for two, summaries
    // included.
    ExpectSameTables(stopped, RunReplications(plan));
}

// Replication 0 waits at its first check until replication 1 has completed, then asks to stop:
// the first model kept is that of the first replication in the tables, not replication 0's.
TEST(Replications, AStoppedStudyKeepsTheModelOfTheFirstThatCompleted) {
    StopToken stop;
    ReplicationPlan plan = Plan("mm1", 4, 20000);
    // Two workers are needed: replication 0 holds one of them while it waits for replication 1 to
    // finish on the other. With a single worker the wait could end only by its timeout.
    plan.jobs = 2;
    plan.stop = &stop;
    plan.keepFirstModel = true;
    std::mutex lock;
    std::condition_variable changed;
    bool oneDone = false;
    bool waited = false;
    plan.progress = [&](const ReplicationProgress& progress) {
        const std::lock_guard<std::mutex> guard(lock);
        oneDone = oneDone || progress.index == 1;
        changed.notify_all();
    };
    plan.running = [&](size_t index, const CQueuingSystem&) {
        std::unique_lock<std::mutex> guard(lock);
        // The flag keeps the wait to the first check of replication 0; the checks after it return
        // at once.
        if (index == 0 && !waited) {
            waited = true;
            // The wait lets go of the mutex, so the progress callback can take it and set the
            // flag. The predicate covers a replication 1 that finished before the wait began, and
            // the 30 seconds keep a failure from hanging the test.
            changed.wait_for(guard, std::chrono::seconds(30), [&] { return oneDone; });
            stop.RequestStop();
        }
    };
    const ReplicationResult result = RunReplications(plan);
    // The stop came inside the run of replication 0, so the study ends as a run cut short on
    // stream 0 and not as one stopped between replications.
    EXPECT_EQ(result.end, ReplicationEnd::RunEndedEarly);
    EXPECT_EQ(result.failedStream, 0u);
    ASSERT_FALSE(result.streams.empty());
    EXPECT_EQ(result.streams.front(), 1u);
    ASSERT_NE(result.firstModel, nullptr);
    // The values read from the kept model have to be those in column 0 of the tables, which
    // belongs to stream 1 here.
    const std::vector<double> first = ReportValues(*result.firstModel, result.layout);
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_TRUE(Same(first[k], result.series[k].values[0]));
    }
}

TEST(Replications, AStopWithinARunEndsItEarlyAndNamesItsStream) {
    // Asked at the check between replications, then at the run's start, then after its first
    // few thousand events.
    std::atomic<int> polls{0};
    // A token that counts how often it is asked: no to the first two polls, yes from the third on.
    // Using >= and not == keeps the answer at yes, so the poll at the end of the test still gets
    // it.
    const StopToken stop([&polls] { return ++polls >= 3; });
    ReplicationPlan plan = Plan("mm1", 3, 100000);
    plan.firstStream = 4;
    // With one worker the polls come in a fixed order; several workers would share the count, and
    // the third poll could fall in another run.
    plan.jobs = 1;
    plan.stop = &stop;
    const ReplicationResult result = RunReplications(plan);
    EXPECT_EQ(result.end, ReplicationEnd::RunEndedEarly);
    EXPECT_EQ(result.failedStream, 4u);
    EXPECT_NE(result.message.find("прерван"), std::string::npos) << result.message;
    // A run cut short gives no column: its stream is named as the failed one and does not appear
    // among the streams of the tables.
    EXPECT_TRUE(result.streams.empty());
    EXPECT_TRUE(stop.StopRequested());
}

TEST(Replications, TheRequestBoundEndsAReplicationEarlyAndUnreadableBytesRunNothing) {
    ReplicationPlan plan = Plan("mm1", 4, 20000);
    plan.jobs = 2;
    // At most three requests at once, a bound that a queue at load 0.8 passes long before 20000
    // arrivals.
    plan.settings.maxRequests = 3;
    const ReplicationResult bounded = RunReplications(plan);
    EXPECT_EQ(bounded.end, ReplicationEnd::RunEndedEarly);
    // The first by stream, whatever thread got there first.
    EXPECT_EQ(bounded.failedStream, 0u);
    EXPECT_FALSE(bounded.message.empty());

    plan.modelBytes = {1, 2, 3};
    EXPECT_EQ(RunReplications(plan).end, ReplicationEnd::Unreadable);
    EXPECT_EQ(RunFactorReplications(plan).end, ReplicationEnd::Unreadable);
}

TEST(Replications, ProgressIsToldOncePerReplicationFromTheWorkers) {
    ReplicationPlan plan = Plan("mm1", 9, 300);
    plan.jobs = 4;
    std::mutex lock;
    // A multiset, so that a count told twice shows as a duplicate. Comparing it with 1 to 9 proves
    // that each count came exactly once, in whatever order the four workers got to the callback.
    std::multiset<size_t> finished;
    std::set<uint64_t> streams;
    plan.progress = [&](const ReplicationProgress& progress) {
        const std::lock_guard<std::mutex> guard(lock);
        finished.insert(progress.finished);
        streams.insert(progress.stream);
        EXPECT_EQ(progress.planned, 9u);
    };
    ASSERT_EQ(RunReplications(plan).end, ReplicationEnd::Completed);
    EXPECT_EQ(finished, (std::multiset<size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(streams.size(), 9u);
}

// What a window asks besides the tables: each replication's values as it finishes, its runs as
// they go, lines the report does not show, and the first replication's model.
TEST(Replications, AWindowSeesEachReplicationAsItGoesAndKeepsTheFirstModel) {
    ReplicationPlan plan = Plan("mm1", 6, 20000);
    plan.firstStream = 2;
    plan.jobs = 3;
    // Read only to find the index of the queue. If the model had several queues the last would be
    // taken, and kNone is left when there is none.
    const std::unique_ptr<CQueuingSystem> model = ReadModel(plan.modelBytes);
    uint8_t queue = kNone;
    for (uint8_t i = 0; i < model->ObjectCount(); ++i) {
        if (model->Object(i)->kind == okQueue) {
            queue = i;
        }
    }
    ASSERT_NE(queue, kNone);
    // Lines asked for besides the report's come back in extraSeries, in the order given here, and
    // not among the ordinary series.
    plan.extraLines = {{queue, icMeanWaitOfWaiters, kNone}, {kNone, icLeftCount, kNone}};
    plan.keepFirstModel = true;
    std::mutex lock;
    std::vector<std::vector<double>> told(plan.count);
    // The starting value lies below any model time, so the first call for a replication passes the
    // check that time does not go back. A value above 0 at the end shows that the callback did see
    // that run move on.
    std::vector<float> lastTime(plan.count, -1.0f);
    bool timeWentBack = false;
    plan.progress = [&](const ReplicationProgress& progress) {
        const std::lock_guard<std::mutex> guard(lock);
        // The index counts from the start of the plan and the stream from firstStream: stream 5 is
        // index 3.
        EXPECT_EQ(progress.index, progress.stream - plan.firstStream);
        ASSERT_NE(progress.values, nullptr);
        EXPECT_EQ(progress.responses, nullptr);
        // A copy, since the values are compared with the tables only after the whole study has
        // ended.
        told[progress.index] = *progress.values;
    };
    plan.running = [&](size_t index, const CQueuingSystem& running) {
        const std::lock_guard<std::mutex> guard(lock);
        ASSERT_LT(index, plan.count);
        // Once set the flag stays set. Equal times are allowed, because two calls may come at the
        // same model time.
        timeWentBack = timeWentBack || running.now < lastTime[index];
        lastTime[index] = running.now;
    };
    const ReplicationResult result = RunReplications(plan);
    ASSERT_EQ(result.end, ReplicationEnd::Completed);
    EXPECT_FALSE(timeWentBack);
    for (size_t r = 0; r < plan.count; ++r) {
        SCOPED_TRACE(r);
        EXPECT_GT(lastTime[r], 0.0f);
        ASSERT_EQ(told[r].size(), result.series.size());
        for (size_t k = 0; k < told[r].size(); ++k) {
            EXPECT_TRUE(Same(told[r][k], result.series[k].values[r]));
        }
    }

    ASSERT_EQ(result.extraSeries.size(), 2u);
    EXPECT_EQ(result.extraSeries[0].line, plan.extraLines[0]);
    for (const uint64_t stream : {uint64_t(2), uint64_t(5)}) {
        const std::unique_ptr<CQueuingSystem> alone = RunAlone(plan, stream);
        EXPECT_EQ(result.extraSeries[0].values[stream - 2],
                  double(alone->FloatIndicator(icMeanWaitOfWaiters, queue, kNone)));
        EXPECT_EQ(result.extraSeries[1].values[stream - 2],
                  double(alone->IntIndicator(icLeftCount, kNone, kNone)));
    }
    EXPECT_EQ(result.extraSeries[0].summary.mean,
              Summarize(result.extraSeries[0].values, plan.confidence).mean);

    // The first replication's model, as its run left it.
    ASSERT_NE(result.firstModel, nullptr);
    const std::vector<double> first = ReportValues(*result.firstModel, result.layout);
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_TRUE(Same(first[k], result.series[k].values[0]));
    }
    // The kept model outlives the study that ran it, so it must not go on holding the observer it
    // was watched through.
    EXPECT_EQ(result.firstModel->runObserver, nullptr);
    plan.keepFirstModel = false;
    plan.progress = nullptr;
    plan.running = nullptr;
    EXPECT_EQ(RunReplications(plan).firstModel, nullptr);
}

TEST(Replications, TheSummaryOfRunsMadeElsewhereIsTheSummaryOfReplications) {
    ReplicationPlan plan = Plan("priorities", 4, 600);
    plan.confidence = 0.9;
    const ReplicationResult replications = RunReplications(plan);
    std::vector<ReplicationValues> runs;
    // The runs are handed over out of order on purpose. The comparison below covers the order of
    // the streams too, so it passes only if the summary puts them back to 0, 1, 2, 3.
    for (const uint64_t stream : {2, 0, 3, 1}) {
        // The model from RunAlone is a temporary that lives to the end of this statement, which is
        // long enough for its values to be read out of it.
        runs.push_back({stream, ReportValues(*RunAlone(plan, stream), replications.layout)});
    }
    const ReplicationResult merged =
        SummarizeReplications(replications.model, replications.conditions, runs, 0.9);
    ExpectSameTables(replications, merged);
    EXPECT_EQ(merged.confidence, 0.9);
}

TEST(Replications, AFactorExperimentPerReplicationGivesEachLevelItsSummary) {
    ReplicationPlan plan = Plan("factor_devices", 3, 2000);
    plan.jobs = 2;
    plan.keepFirstModel = true;
    const FactorReplicationResult result = RunFactorReplications(plan);
    ASSERT_EQ(result.end, ReplicationEnd::Completed);
    ASSERT_NE(result.firstModel, nullptr);
    EXPECT_EQ(result.streams, (std::vector<uint64_t>{0, 1, 2}));

    // Done by hand and not through RunAlone, since a factor experiment is started by
    // RunFactorExperiments where RunAlone calls RunInARow. The order is the same: stream,
    // settings, run.
    std::unique_ptr<CQueuingSystem> alone = ReadModel(plan.modelBytes);
    SetRandomStream(1, plan.streamLength);
    ApplyRunSettings(plan.settings, *alone);
    ASSERT_EQ(RunFactorExperiments(plan.settings, *alone), "");
    const FactorPlan used = alone->GetUsedFactor();
    ASSERT_EQ(result.levels.size(), used.levels);
    EXPECT_EQ(result.levels.front(), used.start);
    ASSERT_EQ(result.responses.size(), alone->ResponseCount());
    EXPECT_FALSE(result.factorCaption.empty());
    for (uint32_t j = 0; j < alone->ResponseCount(); ++j) {
        const FactorResponseSeries& response = result.responses[j];
        EXPECT_FALSE(response.caption.empty());
        EXPECT_EQ(response.object, alone->Response(j)->object);
        EXPECT_EQ(response.requestType, alone->Response(j)->requestType);
        EXPECT_EQ(response.indicator, alone->Response(j)->indicator);
        ASSERT_EQ(response.values.size(), used.levels);
        // A response's values are indexed by level first and replication second, so each level has
        // its own sample of three and its own summary.
        for (size_t i = 0; i < used.levels; ++i) {
            ASSERT_EQ(response.values[i].size(), 3u);
            // Replication 1 is the experiment alone on stream 1; replication 0's model is kept.
            EXPECT_EQ(response.values[i][1], double(alone->Response(j)->values[i]));
            EXPECT_EQ(response.values[i][0], double(result.firstModel->Response(j)->values[i]));
            const SampleSummary s = Summarize(response.values[i], plan.confidence);
            EXPECT_EQ(response.summaries[i].mean, s.mean);
            EXPECT_EQ(response.summaries[i].halfWidth, s.halfWidth);
        }
    }

    // Precision over every response at every level, and the refusal of a model without a factor.
    plan.precision = 1e-6;
    // Twice the first count, and all six replications are used because the precision stays out of
    // reach.
    plan.count = 6;
    const FactorReplicationResult unreached = RunFactorReplications(plan);
    ASSERT_TRUE(unreached.precision);
    EXPECT_FALSE(unreached.precision->reached);
    EXPECT_EQ(unreached.streams.size(), 6u);

    ReplicationPlan noFactor = Plan("mm1", 2, 100);
    const FactorReplicationResult refused = RunFactorReplications(noFactor);
    EXPECT_EQ(refused.end, ReplicationEnd::Refused);
    // Only the first line of the message is compared. Without a line break find gives npos, and
    // substr then takes the whole text.
    EXPECT_EQ(refused.message.substr(0, refused.message.find('\n')),
              "Перед проведением эксперимента нужно выбрать фактор.");
}

// Without named targets a precision looks at each queue's mean wait and each channel's
// utilisation, and the outcome says so; named ones are kept as given.
TEST(Replications, PrecisionLooksAtTheDefaultSetUnlessTargetsAreNamed) {
    const std::unique_ptr<CQueuingSystem> tandem = ReadModel(ExampleBytes("tandem"));
    const ReportModel report = ReportModelOf(*tandem);
    std::vector<std::string> labels;
    // The labels come in the order of the targets, so the list below fixes that order as well:
    // each queue is followed by the channel it feeds.
    for (const ReportLine& line : DefaultPrecisionTargets(report, ReportLayout(report))) {
        labels.push_back(ReportLineLabel(report, line));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "Среднее время ожидания (Очередь 1)", "Коэффициент загрузки (Фаза 1)",
                          "Среднее время ожидания (Очередь 2)", "Коэффициент загрузки (Фаза 2)"}));

    ReplicationPlan plan = Plan("tandem", 6, 500);
    plan.precision = 0.5;
    // The flag counts only while no targets are named: on its own it brings in the default set.
    plan.defaultPrecisionTargets = true;
    const ReplicationResult byDefault = RunReplications(plan);
    ASSERT_TRUE(byDefault.precision);
    EXPECT_TRUE(byDefault.precision->defaultTargets);
    EXPECT_EQ(byDefault.precision->targets, DefaultPrecisionTargets(report, ReportLayout(report)));

    // The flag is still on here, and the named line wins over it.
    plan.precisionTargets = {{kNone, icMeanInSystem, kNone}};
    const ReplicationResult named = RunReplications(plan);
    ASSERT_TRUE(named.precision);
    EXPECT_FALSE(named.precision->defaultTargets);
    EXPECT_EQ(named.precision->targets, plan.precisionTargets);
    ASSERT_TRUE(named.precision->decidedBy);
    EXPECT_EQ(named.series[*named.precision->decidedBy].line, plan.precisionTargets.front());

    plan.precisionTargets.clear();
    // With neither names nor the flag, the outcome lists no targets, which stands for every line
    // of the report.
    plan.defaultPrecisionTargets = false;
    const ReplicationResult all = RunReplications(plan);
    ASSERT_TRUE(all.precision);
    EXPECT_FALSE(all.precision->defaultTargets);
    EXPECT_TRUE(all.precision->targets.empty());
}

// A plan whose streams would repeat earlier ones runs nothing, whichever way it goes past them.
TEST(Replications, APlanOfRepeatingStreamsIsRefused) {
    // The number of distinct streams is 2^31 divided by the length: 32 at 2^26 and 4096 at 2^19. A
    // stream past the last repeats the one at the remainder, so 32 gives 0 and 4100 gives 4. The
    // rows run past the end from stream 0, run past it from the last stream, and begin beyond it.
    // The last two have lengths that are refused themselves: 2^32 is a power of two but too large,
    // and 3 is none.
    const struct {
        uint64_t first;
        uint32_t count;
        uint64_t length;
        std::string message;
    } rows[] = {
        {0, 33, kDefaultStreamLength,
         "При длине потока 67108864 различных потоков 32 (с 0 по 31), а прогонам нужны потоки с "
         "0 по 32: поток 32 повторил бы поток 0."},
        {31, 2, kDefaultStreamLength,
         "При длине потока 67108864 различных потоков 32 (с 0 по 31), а прогонам нужны потоки с "
         "31 по 32: поток 32 повторил бы поток 0."},
        {4100, 2, uint64_t(1) << 19,
         "При длине потока 524288 различных потоков 4096 (с 0 по 4095), а прогонам нужны потоки "
         "с 4100 по 4101: поток 4100 повторил бы поток 4."},
        {0, 2, uint64_t(1) << 32,
         "Длина потока 4294967296 не является степенью двойки от 1 до 2147483648."},
        {0, 2, 3, "Длина потока 3 не является степенью двойки от 1 до 2147483648."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        ReplicationPlan plan = Plan("mm1", row.count, 100);
        plan.firstStream = row.first;
        plan.streamLength = row.length;
        const ReplicationResult single = RunReplications(plan);
        EXPECT_EQ(single.end, ReplicationEnd::Refused);
        EXPECT_EQ(single.message, row.message);
        EXPECT_TRUE(single.streams.empty());
        // A model that does have a factor, so that the refusal can only be about the streams; mm1
        // would be refused for lacking one.
        plan.modelBytes = ExampleBytes("factor_devices");
        const FactorReplicationResult factor = RunFactorReplications(plan);
        EXPECT_EQ(factor.end, ReplicationEnd::Refused);
        EXPECT_EQ(factor.message, row.message);
    }
    // The last distinct streams run.
    ReplicationPlan last = Plan("mm1", 2, 100);
    // Streams 30 and 31 end exactly at the last distinct one, the edge on the permitted side.
    last.firstStream = 30;
    const ReplicationResult ran = RunReplications(last);
    ASSERT_EQ(ran.end, ReplicationEnd::Completed) << ran.message;
    EXPECT_EQ(ran.streams, (std::vector<uint64_t>{30, 31}));
}

TEST(Replications, ACoarseModelTimeIsToldOnceForAllAndSoIsAnEndBeforeTheWarmUp) {
    ReplicationPlan plan = Plan("mm1", 3, 0);
    // Plan has set an arrival limit of 0; with it removed the run stops by time alone.
    plan.settings.arrivalLimit.reset();
    // Past 2^22 the step 0.5 is more than a quarter of the service mean 1.
    plan.settings.timeLimit = 4.5e6f;
    const ReplicationResult coarse = RunReplications(plan);
    ASSERT_EQ(coarse.end, ReplicationEnd::Completed);
    // All three replications meet the coarse time step, and they share one warning that carries
    // the count.
    ASSERT_EQ(coarse.warnings.size(), 1u);
    EXPECT_NE(coarse.warnings[0].find("\nЭто случилось в 3 прогонах из 3; здесь назван тот, что "
                                      "кончился раньше других."),
              std::string::npos)
        << coarse.warnings[0];
    EXPECT_FALSE(coarse.endedBeforeWarmup);
    EXPECT_TRUE(coarse.conditions.stopByTime);

    plan = Plan("mm1", 3, 50);
    // Fifty arrivals at a mean interval of 1.25 take about 60 units of time, so the runs end far
    // short of this warm-up.
    plan.settings.warmup = 1e6f;
    // Sixteen draws are fewer than fifty arrivals use up, so mostDraws has to come out above the
    // length of the stream. The study completes all the same.
    plan.streamLength = 16;
    const ReplicationResult result = RunReplications(plan);
    ASSERT_EQ(result.end, ReplicationEnd::Completed);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_TRUE(result.endedBeforeWarmup);
    EXPECT_GT(result.mostDraws, plan.streamLength);
    EXPECT_EQ(result.conditions.warmup, 1e6f);
    plan.settings.warmup = 1.0f;
    EXPECT_FALSE(RunReplications(plan).endedBeforeWarmup);
}

TEST(Replications, TheoryGetsTheMeanAndHalfWidthOfTheReplications) {
    ReplicationPlan plan = Plan("mm1", 4, 3000);
    const ReplicationResult result = RunReplications(plan);
    const std::unique_ptr<CQueuingSystem> model = ReadModel(plan.modelBytes);
    const TheoryResult theory = SolveTheory(*model);
    // This model is read but not run: the simulated means and half-widths checked below come from
    // the replications attached next.
    std::vector<TheoryComparisonBlock> blocks = CompareWithRun(theory, *model, nullptr);
    AttachReplications(blocks, *model, result);
    // Shows that the loop did meet a utilisation row; without it the test would pass on blocks
    // that hold none.
    bool utilisation = false;
    for (const TheoryComparisonBlock& block : blocks) {
        for (const TheoryComparisonRow& row : block.rows) {
            if (row.row.source == TheorySource::Indicator && row.row.indicator == icUtilisation) {
                utilisation = true;
                const IndicatorSeries& series =
                    SeriesOf(result, {row.row.object, icUtilisation, kNone});
                ASSERT_TRUE(row.simulated && row.halfWidth);
                EXPECT_EQ(*row.simulated, series.summary.mean);
                EXPECT_EQ(*row.halfWidth, series.summary.halfWidth);
            }
            if (row.row.source == TheorySource::WaitProbability) {
                // Built per replication of two counts, not of their means.
                ASSERT_TRUE(row.halfWidth);
                EXPECT_GT(*row.halfWidth, 0.0);
            }
        }
    }
    EXPECT_TRUE(utilisation);
}

} // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro when it builds with -fsanitize=address.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// In a child process whose address space has room left for about one more thread's stack:
// 0 when every replication still ran, in the threads that could be made.
int ReplicateWithRoomForOneThread(unsigned jobs) {
    // The first number in statm is the size of the process's address space in pages. Times the
    // page size it gives the bytes in use now, and 20 MiB are added as the room left.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    const rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(20) << 20);
    // Soft and hard limit alike, so an ordinary process cannot raise it again. That is why this
    // runs in a child and not in the test process itself.
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    // Twelve replications, more than the threads that can be made, so those few have to take the
    // work of the others as well.
    ReplicationPlan plan = Plan("mm1", 12, 2000);
    plan.jobs = jobs;
    const ReplicationResult result = RunReplications(plan);
    if (result.end != ReplicationEnd::Completed || result.streams.size() != 12)
        return 3;
    return 0;
}

// The system refusing threads leaves the replications to the threads there are, and a count of
// jobs far beyond the cores is no more than a few per core.
TEST(ReplicationsDeathTest, ThreadsTheSystemRefusesAreDoneWithout) {
    // GoogleTest runs suites whose names end in DeathTest before the others, which matters here
    // because the other tests start threads and forking is best done before that.
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    for (const unsigned jobs : {8u, 100000u}) {
        // The child leaves through _Exit with the function's result, skipping exit handlers and
        // static destructors. Code 0 is the only pass, 2 means the limit could not be set and 3
        // that replications were missing; the empty pattern accepts whatever was printed.
        EXPECT_EXIT(std::_Exit(ReplicateWithRoomForOneThread(jobs)), ::testing::ExitedWithCode(0),
                    "")
            << jobs;
    }
}

} // namespace
