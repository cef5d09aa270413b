#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "queue_access.h"
#include "test_models.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

DLaw Normal(float mean, float deviation) {
    return DLaw{lkNormal, mean, deviation};
}

// Stops the run at the given look (counting the one at the start of each run as the first).
class StopAt : public CRunObserver {
public:
    explicit StopAt(uint64_t look, int level = -1) : look_(look), level_(level) {}
    bool RunProgress(const CQueuingSystem& model) override {
        if (level_ >= 0 && model.RunLevel() != level_)
            return false;
        ++looks;
        return looks >= look_;
    }
    uint64_t looks = 0;

private:
    uint64_t look_;
    int level_;
};

// G -> Q -> K -> D; every 1 a request, service 1.5 on one device, so the queue only grows.
class GrowingLine : public TestModel {
public:
    explicit GrowingLine(DLaw batch = Det(1.0f)) {
        g = Generator("G", Expo(1.0f));
        g->batchLaw = batch;
        q = m.AddQueue("Q");
        k = Channel("K", Expo(0.66f));
        d = m.AddDispose("D");
        Link(g, q);
        Link(q, k);
        Link(k, d);
    }
    // Every request that entered left through a dispose, was refused, or is still held. The
    // queue keeps its length after the run; its channel's one device is busy while it waits.
    bool Balanced() const {
        const uint32_t served = q->RequestCount() > 0 ? 1 : 0;
        return q->RequestCount() > 0 && g->inputCounts[0] == m.entered &&
               m.entered ==
                   d->inputCounts[0] + refusal->inputCounts[0] + q->RequestCount() + served &&
               q->inputCounts[0] == k->inputCounts[0] + q->RequestCount() &&
               k->inputCounts[0] == d->inputCounts[0] + served;
    }
    CGenerator* g;
    CQueue* q;
    CChannel* k;
    CDispose* d;
};

struct BatchCase {
    const char* name;
    DLaw batch;
    bool withMix;
    bool creates;
};

class BarrenGenerator : public ::testing::TestWithParam<BatchCase> {};

// Only a generator that can never draw a batch of one is barren; anything that may is not.
TEST_P(BarrenGenerator, IsFoundBeforeARunByCount) {
    const BatchCase& c = GetParam();
    TestModel t;
    CGenerator* g = c.withMix ? t.Generator("G", Det(1.0f)) : t.m.AddGenerator("G");
    g->intervalLaw = Det(1.0f);
    g->batchLaw = c.batch;
    t.Link(g, t.refusal);
    EXPECT_EQ(GeneratorCanCreate(*g), c.creates);
    EXPECT_EQ(RequestsCanArrive(t.m), c.creates);
    if (c.creates)
        return;
    // A run by count of such a model would never end; it ends at once with nothing run.
    t.StopByCount(10);
    EXPECT_EQ(t.m.Run(), 0);
    EXPECT_EQ(t.m.LastRunEnd(), rnNoArrivals);
    EXPECT_EQ(t.m.now, 0.0f);
    EXPECT_EQ(t.m.entered, 0u);
    // By time it is an ordinary run that reaches its limit.
    t.StopByTime(5.0f);
    t.m.Run();
    EXPECT_EQ(t.m.LastRunEnd(), c.withMix ? rnCriterion : rnNoArrivals);
}

INSTANTIATE_TEST_SUITE_P(
    Laws, BarrenGenerator,
    ::testing::Values(BatchCase{"Zero", Det(0.0f), true, false},
                      BatchCase{"ThreeTenths", Det(0.3f), true, false},
                      BatchCase{"Half", Det(0.5f), true, false},
                      BatchCase{"JustOverHalf", Det(0.50001f), true, true},
                      BatchCase{"NoMix", Det(5.0f), false, false},
                      BatchCase{"UniformBelowHalf", Uni(0.0f, 0.5f), true, false},
                      BatchCase{"UniformReversed", Uni(0.7f, 0.1f), true, true},
                      BatchCase{"UniformUpToOne", Uni(0.0f, 1.0f), true, true},
                      BatchCase{"ExponentialOne", Expo(1.0f), true, true},
                      BatchCase{"ExponentialHuge", Expo(1e6f), true, false},
                      BatchCase{"NormalFixed", Normal(0.3f, 0.0f), true, false},
                      BatchCase{"NormalSpread", Normal(0.3f, 0.1f), true, true},
                      BatchCase{"NormalNegativeSpread", Normal(0.3f, -0.1f), true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunControlTest, AnObserverThatNeverStopsChangesNothing) {
    GrowingLine plain;
    plain.StopByCount(50000);
    ResetRandomSource();
    plain.m.Run();
    GrowingLine watched;
    watched.StopByCount(50000);
    StopAt never(UINT64_MAX);
    watched.m.runObserver = &never;
    ResetRandomSource();
    watched.m.Run();
    EXPECT_EQ(watched.m.LastRunEnd(), rnCriterion);
    EXPECT_GT(never.looks, 10u);
    EXPECT_EQ(watched.m.now, plain.m.now);
    EXPECT_EQ(watched.m.entered, plain.m.entered);
    EXPECT_EQ(watched.m.avgInSystem, plain.m.avgInSystem);
    EXPECT_EQ(watched.q->avgLength, plain.q->avgLength);
    EXPECT_EQ(watched.q->waitTime, plain.q->waitTime);
    EXPECT_EQ(watched.k->avgService, plain.k->avgService);
    EXPECT_EQ(watched.d->inputCounts, plain.d->inputCounts);
}

TEST(RunControlTest, AnInterruptedRunKeepsConsistentStatistics) {
    GrowingLine t;
    t.StopByTime(3.4e38f);
    StopAt third(3);
    t.m.runObserver = &third;
    t.m.Run();
    EXPECT_EQ(t.m.LastRunEnd(), rnInterrupted);
    EXPECT_EQ(t.m.resultsPresent, 1);
    EXPECT_GT(t.m.entered, kCheckInterval);
    EXPECT_LT(t.m.entered, 3 * kCheckInterval);
    EXPECT_TRUE(t.Balanced());
    // The averages are taken up to the moment of the stop, as at a criterion.
    EXPECT_GT(t.k->utilisation, 0.9f);
    EXPECT_LE(t.k->utilisation, 1.0f);
    EXPECT_EQ(t.m.events.active, 0);

    // The next run starts afresh and meets its criterion.
    t.m.runObserver = nullptr;
    t.StopByCount(100);
    t.m.Run();
    EXPECT_EQ(t.m.LastRunEnd(), rnCriterion);
    EXPECT_EQ(t.m.entered, 101u);
}

TEST(RunControlTest, TooManyRequestsStopTheRunNamingTheFullestObject) {
    struct Case {
        DLaw batch;
        uint32_t limit;
    };
    // A billion requests in one event are caught inside the batch; a steady growth at a look.
    for (const Case& c : {Case{Det(1e9f), 100000}, Case{Det(1.0f), 3000}, Case{Det(3.4e38f), 1}}) {
        GrowingLine t(c.batch);
        t.StopByTime(3.4e38f);
        t.m.requestLimit = c.limit;
        t.m.Run();
        EXPECT_EQ(t.m.LastRunEnd(), rnMemoryLimit);
        EXPECT_FALSE(t.m.OutOfMemory());
        EXPECT_EQ(t.m.FullestObject(), t.q->index);
        EXPECT_GT(t.q->RequestCount() + 1, c.limit);
        EXPECT_LE(t.q->RequestCount(), c.limit + kRequestCheckInterval);
        EXPECT_TRUE(t.Balanced());
    }
}

// Records the arrivals at every look and stops at the given one.
class ArrivalsAtLooks : public CRunObserver {
public:
    explicit ArrivalsAtLooks(size_t looks) : looks_(looks) {}
    bool RunProgress(const CQueuingSystem& model) override {
        arrivals.push_back(model.entered);
        return arrivals.size() >= looks_;
    }
    std::vector<uint32_t> arrivals;

private:
    size_t looks_;
};

// The looks answer a stop request, the request bound and the progress window within bounded
// work: whatever the batch, at most kRequestCheckInterval new requests come between two.
TEST(RunControlTest, TheLooksComeAfterBoundedWorkWhateverTheBatch) {
    for (const float batch : {1.0f, 3.0f, 51538.0f, 65535.0f, 65536.0f, 1e6f}) {
        SCOPED_TRACE(batch);
        TestModel t;
        CGenerator* g = t.Generator("G", Det(1.0f));
        g->batchLaw = Det(batch);
        t.Link(g, t.refusal);
        t.StopByTime(3.4e38f);
        ArrivalsAtLooks looks(8);
        t.m.runObserver = &looks;
        t.m.Run();
        EXPECT_EQ(t.m.LastRunEnd(), rnInterrupted);
        ASSERT_EQ(looks.arrivals.size(), 8u);
        for (size_t i = 1; i < looks.arrivals.size(); ++i) {
            EXPECT_GT(looks.arrivals[i], looks.arrivals[i - 1]);
            EXPECT_LE(looks.arrivals[i] - looks.arrivals[i - 1],
                      std::min<double>(kRequestCheckInterval, kCheckInterval * double(batch)));
        }
    }
}

// At the first look in the run, moves a count as if that many requests had come (the model is
// the observer's own, so the cast is safe); later looks only watch.
class CountMoved : public CRunObserver {
public:
    explicit CountMoved(std::function<void(CQueuingSystem&)> move) : move_(std::move(move)) {}
    bool RunProgress(const CQueuingSystem& model) override {
        if (++looks == 2)
            move_(const_cast<CQueuingSystem&>(model));
        return false;
    }
    uint64_t looks = 0;

private:
    std::function<void(CQueuingSystem&)> move_;
};

// A count that would wrap ends the run first: at the look where it reaches the bound, which
// comes soon enough that none has wrapped, in a batch of a billion as one by one.
TEST(RunControlTest, ACountNearItsBoundEndsTheRunBeforeItWraps) {
    struct Case {
        float batch;
        uint32_t room;
    };
    for (const Case c : {Case{1.0f, 2000000}, Case{1e9f, 20000000}}) {
        SCOPED_TRACE(c.batch);
        TestModel t;
        CGenerator* g = t.Generator("G", Det(1.0f));
        g->batchLaw = Det(c.batch);
        t.Link(g, t.refusal);
        t.StopByTime(3.4e38f);
        CountMoved moved([&c](CQueuingSystem& m) { m.entered = kCountBound - c.room; });
        t.m.runObserver = &moved;
        t.m.Run();
        EXPECT_EQ(t.m.LastRunEnd(), rnCountLimit);
        EXPECT_EQ(t.m.CountedObject(), kNone);
        EXPECT_GE(t.m.entered, kCountBound);
        // Near the bound the looks come closer: each new request may visit an object 1001 times.
        EXPECT_GT(moved.looks, c.room / (2 * kVisitsPerRequest) / 2);
    }
}

// A request going round a queue and a channel is taken in by them again and again while the
// model's arrivals stay few: their counts are bounded too.
TEST(RunControlTest, ACycleThatNearsTheBoundOfAQueuesCountEndsTheRun) {
    TestModel t;
    // Five requests at time 0, and none after.
    CGenerator* g = t.Generator("G", Det(1e30f));
    g->batchLaw = Det(5.0f);
    CQueue* q = t.m.AddQueue("Q");
    CChannel* k = t.Channel("K", Det(0.001f));
    t.Link(g, q);
    t.Link(q, k);
    t.Link(k, q);
    t.StopByTime(3.4e38f);
    CountMoved moved(
        [q](CQueuingSystem&) { QueueTestAccess::MoveInputs(*q, kCountBound - 100000); });
    t.m.runObserver = &moved;
    t.m.Run();
    EXPECT_EQ(t.m.LastRunEnd(), rnCountLimit);
    EXPECT_EQ(t.m.CountedObject(), q->index);
    EXPECT_LE(t.m.entered, 5u);
    EXPECT_GE(q->inputCounts[0], kCountBound);
    EXPECT_GE(q->inputCounts[1], kCountBound);
}

// In a child process with an address space of limitBytes: 0 when the run stopped for memory
// as expected, with balanced statistics.
int RunUnderAddressLimit(rlim_t limitBytes, uint32_t requestLimit, bool expectOutOfMemory,
                         float batch = 1e9f) {
    const rlimit limit{limitBytes, limitBytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    GrowingLine t(Det(batch));
    t.StopByTime(1e6f);
    t.m.requestLimit = requestLimit;
    t.m.Run();
    if (t.m.LastRunEnd() != rnMemoryLimit || t.m.OutOfMemory() != expectOutOfMemory ||
        t.m.FullestObject() != t.q->index)
        return 3;
    // Memory that ran out may have cut one request's way short; a bound never does.
    if (!expectOutOfMemory && !t.Balanced())
        return 4;
    return 0;
}

TEST(RunControlDeathTest, ABillionRequestBatchStaysWithinTwoGigabytes) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    EXPECT_EXIT(std::_Exit(RunUnderAddressLimit(rlim_t(2) << 30, kDefaultRequestLimit, false)),
                ::testing::ExitedWithCode(0), "");
}

// Batches just below the old step of the checks inside a batch: 4096 events of them are no
// longer created between two looks.
TEST(RunControlDeathTest, BatchesOfAnySizeStayWithinTwoGigabytes) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    for (const float batch : {65535.0f, 51538.0f}) {
        EXPECT_EXIT(
            std::_Exit(RunUnderAddressLimit(rlim_t(2) << 30, kDefaultRequestLimit, false, batch)),
            ::testing::ExitedWithCode(0), "")
            << batch;
    }
}

TEST(RunControlDeathTest, RunningOutOfMemoryEndsTheRunInsteadOfTheProcess) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    EXPECT_EXIT(std::_Exit(RunUnderAddressLimit(rlim_t(1) << 30, UINT32_MAX, true)),
                ::testing::ExitedWithCode(0), "");
}

// The model's count of requests held is whole: its maximum passes 2^24, where a float count
// would stop, as the type's and the queue's do.
TEST(RunControlTest, TheLargestNumberInTheModelPassesAFloatsPrecision) {
    if (kSanitized)
        GTEST_SKIP() << "half a gigabyte of waiting requests";
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    constexpr uint32_t kHeld = (1u << 24) + 78; // a float, as the batch law is
    g->batchLaw = Det(float(kHeld));
    CQueue* q = t.m.AddQueue("Q");
    t.Link(g, q);
    t.StopByCount(kHeld - 1);
    t.m.requestLimit = kHeld + kRequestCheckInterval;
    t.m.Run();
    EXPECT_EQ(t.m.LastRunEnd(), rnCriterion);
    EXPECT_EQ(q->maxLength[0], kHeld);
    EXPECT_EQ(t.m.requestTypes[0]->maxInSystem, kHeld);
    EXPECT_EQ(t.m.maxInSystem, kHeld);
}

// G -> K (7 devices, service 10) -> D, three requests every 0..2; the device count varies.
class DeviceFactor : public TestModel {
public:
    DeviceFactor() {
        g = Generator("G", Uni(0.0f, 2.0f));
        g->batchLaw = Det(3.0f);
        k = Channel("K", Det(10.0f));
        k->deviceCount = 7;
        d = m.AddDispose("D");
        Link(g, k);
        Link(k, d);
        StopByCount(40000);
        m.factorRun = 1;
        EXPECT_EQ(
            m.SetFactor(uint32_t(k->index) | uint32_t(kNone) << 8 | uint32_t(fpDeviceCount) << 16,
                        1.0f, 2.0f, 5, 63),
            0);
        served = m.AddResponse(k->index, kNone, 0);
        refused = m.AddResponse(refusal->index, kNone, 0);
    }
    CGenerator* g;
    CChannel* k;
    CDispose* d;
    CDependInfo* served;
    CDependInfo* refused;
};

TEST(RunControlTest, AnInterruptedExperimentKeepsTheLevelsDoneAndRestoresTheFactor) {
    DeviceFactor full;
    ResetRandomSource();
    ASSERT_EQ(full.m.Run(), 0);
    ASSERT_EQ(full.served->values.size(), 5u);
    EXPECT_EQ(full.m.LevelsDone(), 5);

    DeviceFactor cut;
    StopAt third(2, 2); // the first look after the start of the third level
    cut.m.runObserver = &third;
    ResetRandomSource();
    ASSERT_EQ(cut.m.Run(), 0);
    EXPECT_EQ(cut.m.LastRunEnd(), rnInterrupted);
    EXPECT_EQ(cut.m.LevelsDone(), 2);
    EXPECT_EQ(cut.k->deviceCount, 7u);
    EXPECT_EQ(cut.m.GetUsedFactor().levels, 2);
    EXPECT_EQ(cut.m.GetFactor().levels, 5);
    EXPECT_EQ(cut.m.responses.levels, 2);
    ASSERT_EQ(cut.served->values.size(), 2u);
    for (size_t level = 0; level < 2; ++level) {
        EXPECT_EQ(cut.served->values[level], full.served->values[level]);
        EXPECT_EQ(cut.refused->values[level], full.refused->values[level]);
    }

    // Cut at once: nothing done, and the parameter is still the model's own.
    StopAt first(1);
    cut.m.runObserver = &first;
    cut.m.Run();
    EXPECT_EQ(cut.m.LevelsDone(), 0);
    EXPECT_EQ(cut.m.GetUsedFactor().levels, 0);
    EXPECT_TRUE(cut.served->values.empty());
    EXPECT_EQ(cut.k->deviceCount, 7u);
}

} // namespace
