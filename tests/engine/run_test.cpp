#include <gtest/gtest.h>

#include "test_models.h"

namespace {

// G -> Q -> K -> D with deterministic laws.
class LineModel : public TestModel {
public:
    LineModel(float interval, float service) {
        g = Generator("G", Det(interval));
        q = m.AddQueue("Q");
        k = Channel("K", Det(service));
        d = m.AddDispose("D");
        Link(g, q);
        Link(q, k);
        Link(k, d);
    }
    CGenerator* g;
    CQueue* q;
    CChannel* k;
    CDispose* d;
};

TEST(StopTest, ByCountEndsAfterTheEventThatPassedTheLimit) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    g->batchLaw = Det(3.0f);
    t.Link(g, t.refusal);
    t.StopByCount(10);
    EXPECT_EQ(t.m.Run(), 0);
    EXPECT_EQ(t.m.entered, 12u);
    EXPECT_FLOAT_EQ(t.m.now, 3.0f);
    EXPECT_EQ(t.m.resultsPresent, 1);
    EXPECT_EQ(g->inputCounts, (std::vector<uint32_t>{12, 12}));

    t.StopByCount(0);
    t.m.Run();
    EXPECT_EQ(t.m.entered, 3u);
    EXPECT_FLOAT_EQ(t.m.now, 0.0f);
}

TEST(StopTest, ByTimeProcessesTheFirstEventBeyondTheLimit) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    t.Link(g, t.refusal);
    t.StopByTime(0.0f);
    t.m.Run();
    EXPECT_FLOAT_EQ(t.m.now, 1.0f);
    EXPECT_EQ(t.m.entered, 2u);
}

TEST(StopTest, WithoutAGeneratorMixTheRunEndsAtOnce) {
    TestModel t;
    CGenerator* g = t.m.AddGenerator("G");
    t.Link(g, t.refusal);
    t.m.now = 5.0f;
    EXPECT_EQ(t.m.Run(), 0);
    EXPECT_EQ(t.m.now, 0.0f);
    EXPECT_EQ(t.m.entered, 0u);
    EXPECT_EQ(t.m.avgInSystem, 0.0f);
    EXPECT_EQ(t.refusal->inputCounts[0], 0u);
}

TEST(StopTest, AZeroIntervalGeneratorCannotHangARun) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(0.0f));
    g->batchLaw = Det(0.0f); // no requests either: a run by count would not end
    t.Link(g, t.refusal);
    t.StopByTime(10.0f);
    t.m.Run();
    EXPECT_TRUE(t.m.RunStalled());
    EXPECT_EQ(t.m.LastRunEnd(), rnStalled);
    EXPECT_EQ(t.m.now, 0.0f);
    t.StopByCount(10);
    g->intervalLaw = Det(1.0f);
    g->batchLaw = Det(1.0f);
    t.m.Run();
    EXPECT_FALSE(t.m.RunStalled());
    EXPECT_EQ(t.m.entered, 11u);
}

// Arrivals every 2, service 1: never a wait.
TEST(RunTest, DeterministicLineWithoutWaiting) {
    LineModel t(2.0f, 1.0f);
    t.StopByCount(4);
    t.m.Run();
    EXPECT_FLOAT_EQ(t.m.now, 8.0f);
    EXPECT_EQ(t.k->inputCounts[0], 5u);
    EXPECT_FLOAT_EQ(t.k->avgIdle, 0.8f);
    EXPECT_FLOAT_EQ(t.k->maxIdle, 1.0f);
    EXPECT_FLOAT_EQ(t.k->avgService, 0.8f);
    EXPECT_FLOAT_EQ(t.k->utilisation, 0.5f);
    EXPECT_FLOAT_EQ(t.k->minService, 1.0f);
    EXPECT_EQ(t.q->zeroWaitCount[0], 5u);
    EXPECT_EQ(t.q->avgLength[0], 0.0f);
    EXPECT_EQ(t.q->minWaitTime[0], kNoMinimum);
    EXPECT_EQ(t.d->inputCounts[0], 4u);
    EXPECT_FLOAT_EQ(t.d->lifeTime[0], 1.0f);
    EXPECT_FLOAT_EQ(t.m.avgInSystem, 0.5f);
    EXPECT_EQ(t.m.maxInSystem, 1u);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(23, 255, 255), 0.5f);
}

// Arrivals every 1, service 2: the queue grows; worked out event by event.
// One waiting place in front of a service of 3 with arrivals every 1: the arrivals at 2, 4 and 5
// find the place taken and go to the refusal dispose with a lifetime of 0.
TEST(RunTest, AFullQueueSendsArrivalsToTheRefusalDispose) {
    LineModel t(1.0f, 3.0f);
    t.q->lengthLimit = 1;
    t.StopByCount(5);
    t.m.Run();
    EXPECT_EQ(t.refusal->inputCounts[0], 3u);
    EXPECT_EQ(t.refusal->maxLifeTime[0], 0.0f);
    EXPECT_EQ(t.q->inputCounts[0], 3u);
    EXPECT_EQ(t.q->zeroWaitCount[0], 1u);
    EXPECT_EQ(t.q->maxLength[0], 1u);
    EXPECT_EQ(t.d->inputCounts[0], 1u);
    EXPECT_EQ(t.m.IntIndicator(24, 255, 255), 4u);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(23, 255, 255), 0.2f);
}

TEST(RunTest, DeterministicLineWithWaiting) {
    LineModel t(1.0f, 2.0f);
    t.StopByCount(5);
    t.m.Run();
    EXPECT_FLOAT_EQ(t.m.now, 5.0f);
    const CQueue& q = *t.q;
    EXPECT_EQ(q.inputCounts[0], 6u);
    EXPECT_EQ(q.zeroWaitCount[0], 1u);
    EXPECT_FLOAT_EQ(q.avgLength[0], 0.6f);
    EXPECT_FLOAT_EQ(q.waitTime[0], 0.5f);
    EXPECT_FLOAT_EQ(q.minWaitTime[0], 1.0f);
    EXPECT_FLOAT_EQ(q.maxWaitTime[0], 2.0f);
    EXPECT_EQ(q.maxLength[0], 3u);
    EXPECT_EQ(q.inQueue[0], 3u);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(15, q.index, 255), 0.6f);
    EXPECT_EQ(t.k->inputCounts[0], 3u);
    EXPECT_FLOAT_EQ(t.k->avgService, 5.0f / 3.0f);
    EXPECT_EQ(t.k->avgIdle, 0.0f);
    EXPECT_FLOAT_EQ(t.k->utilisation, 1.0f);
    EXPECT_FLOAT_EQ(t.d->lifeTime[0], 2.5f);
    EXPECT_FLOAT_EQ(t.d->minLifeTime[1], 2.0f);
    EXPECT_FLOAT_EQ(t.d->maxLifeTime[1], 3.0f);
    const CRequestType& a = *t.m.RequestType(0);
    EXPECT_EQ(a.entered, 6u);
    EXPECT_FLOAT_EQ(a.avgInSystem, 2.2f);
    EXPECT_EQ(a.maxInSystem, 4u);
    EXPECT_EQ(t.m.maxInSystem, 4u);
}

TEST(RunTest, ExperimentCopyKeepsTheResultsButNotTheExperimentSettings) {
    LineModel t(1.0f, 2.0f);
    t.m.description = "comment";
    t.m.AddResponse(255, 255, 25);
    t.m.factor.object = 2;
    t.StopByCount(5);
    t.m.Run();
    CQueuingSystem copy;
    copy.Copy(t.m, true);
    EXPECT_EQ(copy.now, t.m.now);
    EXPECT_EQ(copy.entered, t.m.entered);
    EXPECT_EQ(copy.maxInSystem, t.m.maxInSystem);
    EXPECT_EQ(copy.description, "");
    EXPECT_EQ(copy.ResponseCount(), 0u);
    EXPECT_EQ(copy.factor.object, kNone);
    EXPECT_EQ(copy.ObjectCount(), t.m.ObjectCount());
    ASSERT_NE(copy.RefusalDispose(), nullptr);
    EXPECT_EQ(copy.RefusalDispose()->name, "Сток отказов");
    EXPECT_EQ(copy.RefusalDispose()->model, &copy);
    for (uint8_t i = 0; i < copy.ObjectCount(); ++i)
        EXPECT_EQ(copy.Object(i)->inputCounts, t.m.Object(i)->inputCounts);
    const auto& q = static_cast<const CQueue&>(*copy.Object(t.q->index));
    EXPECT_EQ(q.waitTime, t.q->waitTime);
    EXPECT_EQ(copy.FloatIndicator(26, 255, 255), t.m.FloatIndicator(26, 255, 255));

    CQueuingSystem bare;
    bare.Copy(t.m, false);
    EXPECT_TRUE(bare.Object(t.q->index)->inputCounts.empty());
    EXPECT_TRUE(static_cast<const CQueue&>(*bare.Object(t.q->index)).waitTime.empty());
    // The copy runs on its own.
    bare.Run();
    EXPECT_EQ(bare.entered, 6u);
}

TEST(RunTest, RefusedRequestsWithoutARefusalDisposeJustLeave) {
    TestModel t;
    t.m.DeleteObject("Сток отказов");
    CGenerator* g = t.Generator("G", Det(1.0f));
    (void)g; // no receivers: every request is refused
    t.StopByCount(9);
    t.m.Run();
    EXPECT_EQ(t.m.entered, 10u);
    EXPECT_EQ(t.m.RequestType(0)->entered, 10u);
    EXPECT_EQ(t.m.maxInSystem, 1u);
}

} // namespace

TEST(WarmupTest, StatisticsStartAfreshAndTheStopStays) {
    // Arrivals at 0, 1, ..., 5 (the stop after the sixth), services of 2 one after the other:
    // request 0 is served over [0, 2], request 1 over [2, 4], request 2 from 4 on.
    LineModel plain(1.0f, 2.0f);
    plain.StopByCount(5);
    plain.m.Run();
    LineModel t(1.0f, 2.0f);
    t.StopByCount(5);
    t.m.warmupTime = 2.5f;
    t.m.Run();
    EXPECT_TRUE(t.m.WarmupReached());
    EXPECT_FALSE(plain.m.WarmupReached());
    EXPECT_EQ(t.m.StatisticsStart(), 2.5f);
    EXPECT_EQ(t.m.now, plain.m.now); // the stop criterion counts from the start
    EXPECT_FLOAT_EQ(t.m.now, 5.0f);

    // Counts: the arrivals at 3, 4 and 5.
    EXPECT_EQ(t.m.IntIndicator(0, kNone, kNone), 3u);
    EXPECT_EQ(t.m.RequestType(0)->entered, 3u);
    EXPECT_EQ(t.g->inputCounts[0], 3u);
    const CQueue& q = *t.q;
    EXPECT_EQ(q.inputCounts[0], 3u);
    EXPECT_EQ(q.zeroWaitCount[0], 0u);
    // The one request that left the queue after 2.5 waited 2 (from 2 to 4), counted whole; the
    // average length is the waits over the 2.5 time units since.
    EXPECT_FLOAT_EQ(q.minWaitTime[0], 2.0f);
    EXPECT_FLOAT_EQ(q.maxWaitTime[0], 2.0f);
    EXPECT_FLOAT_EQ(q.waitTime[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(q.avgLength[0], 2.0f / 2.5f);
    EXPECT_EQ(q.maxLength[0], 3u); // one waiting at 2.5, two from 3 on, three at 5
    // The channel started one service after 2.5 and was busy all the 2.5 time units since.
    EXPECT_EQ(t.k->inputCounts[0], 1u);
    EXPECT_FLOAT_EQ(t.k->avgService, 2.5f);
    EXPECT_EQ(t.k->avgIdle, 0.0f);
    EXPECT_FLOAT_EQ(t.k->utilisation, 1.0f);
    // Request 1 left at 4 after a life of 3; request 0 left before the restart.
    EXPECT_EQ(t.d->inputCounts[0], 1u);
    EXPECT_FLOAT_EQ(t.d->lifeTime[0], 3.0f);
    EXPECT_FLOAT_EQ(t.d->minLifeTime[1], 3.0f);
    // In the system over (2.5, 5]: 2 until 3, then 3 (at 4 one leaves and one comes), 4 at 5.
    const CRequestType& a = *t.m.RequestType(0);
    EXPECT_FLOAT_EQ(a.avgInSystem, (0.5f * 2 + 1.0f * 3 + 1.0f * 3) / 2.5f);
    EXPECT_EQ(a.maxInSystem, 4u);
    EXPECT_EQ(t.m.maxInSystem, 4u);
    // Throughput: the one that left over the time since the restart.
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(23, kNone, kNone), 1.0f / 2.5f);
}

TEST(WarmupTest, ARunEndingBeforeTheWarmupKeepsItsWholeStatistics) {
    LineModel plain(1.0f, 2.0f);
    plain.StopByCount(5);
    plain.m.Run();
    LineModel t(1.0f, 2.0f);
    t.StopByCount(5);
    t.m.warmupTime = 50.0f;
    t.m.Run();
    EXPECT_FALSE(t.m.WarmupReached());
    EXPECT_EQ(t.m.StatisticsStart(), 0.0f);
    EXPECT_EQ(t.q->avgLength, plain.q->avgLength);
    EXPECT_EQ(t.k->utilisation, plain.k->utilisation);
    EXPECT_EQ(t.m.RequestType(0)->avgInSystem, plain.m.RequestType(0)->avgInSystem);
    EXPECT_EQ(t.m.IntIndicator(0, kNone, kNone), 6u);
}
