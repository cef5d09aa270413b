#include <gtest/gtest.h>

#include <ostream>

#include "event_list_access.h"
#include "test_models.h"

namespace {

// A queue with no receivers inside a model in mid-run, fed by hand.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRandomSource();
        q = t.m.AddQueue("Q");
        t.m.AddRequestType("B");
        t.m.AddRequestType("C");
    }
    void Start() { t.m.InitRun(); }
    void Arrive(uint8_t type, float at) {
        t.m.now = at;
        q->Receive(Request{type, at});
    }

    TestModel t;
    CQueue* q = nullptr;
};

TEST_F(QueueTest, LengthLimitStopsAcceptingUntilARequestIsTaken) {
    q->lengthLimit = 3;
    Start();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(q->CanAccept(0));
        Arrive(0, float(i));
    }
    EXPECT_FALSE(q->CanAccept(0));
    EXPECT_FALSE(q->CanAccept(1));
    EXPECT_TRUE(q->CanGive({1, 0, 0}));
    EXPECT_FALSE(q->CanGive({0, 1, 1}));
    q->TakeRequest({1, 1, 1});
    EXPECT_TRUE(q->CanAccept(2));
    // The admitted types are read when a run starts.
    q->admitted[2] = 0;
    q->Init();
    EXPECT_FALSE(q->CanAccept(2));
}

struct RandomPickCase {
    int k;
    std::vector<uint8_t> flags;
    uint8_t taken;
};

// Readable test names.
void PrintTo(const RandomPickCase& c, std::ostream* os) {
    *os << "k " << c.k << " takes " << +c.taken;
}

class RandomPickTest : public QueueTest, public ::testing::WithParamInterface<RandomPickCase> {};

// Waiting A, B, C (types 0, 1, 2): from k the positions k-1, k+1, k-2, ... are tried.
TEST_P(RandomPickTest, SearchesOutwardsFromTheDrawnPosition) {
    q->selectionRule = srRandom;
    Start();
    Arrive(0, 0.0f);
    Arrive(1, 1.0f);
    Arrive(2, 2.0f);
    const int k = GetParam().k;
    PrepareRandom([k](int v) { return v % 3 == k; });
    EXPECT_EQ(q->TakeRequest(GetParam().flags).type, GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomPickTest,
                         ::testing::Values(RandomPickCase{0, {0, 0, 1}, 2},
                                           RandomPickCase{1, {1, 0, 1}, 0},
                                           RandomPickCase{1, {0, 0, 1}, 2},
                                           RandomPickCase{2, {1, 1, 0}, 1},
                                           RandomPickCase{2, {1, 0, 1}, 2}));

TEST_F(QueueTest, LifoWithPriorityServesSmallerPriorityValuesFirst) {
    t.m.RequestType(0)->priority = 5;
    t.m.RequestType(1)->priority = 1;
    t.m.RequestType(2)->priority = 1;
    q->selectionRule = srLifo;
    q->usePriority = 1;
    Start();
    EXPECT_EQ(q->classCount, 2);
    Arrive(0, 0.0f);
    Arrive(1, 1.0f);
    Arrive(2, 2.0f);
    Arrive(0, 3.0f);
    std::vector<float> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(q->TakeRequest({1, 1, 1}).arrivalTime);
    EXPECT_EQ(order, (std::vector<float>{2.0f, 1.0f, 3.0f, 0.0f}));
    // Fifo within a class for comparison, and accepted types only.
    q->selectionRule = srFifo;
    Start();
    Arrive(0, 0.0f);
    Arrive(1, 1.0f);
    Arrive(2, 2.0f);
    EXPECT_EQ(q->TakeRequest({1, 0, 1}).arrivalTime, 2.0f);
    EXPECT_EQ(q->TakeRequest({1, 1, 1}).arrivalTime, 1.0f);
}

TEST_F(QueueTest, LeastTimeLeftKeepsDeadlineOrder) {
    q->selectionRule = srLeastTimeLeft;
    q->waitLimitRule = wlRandom;
    q->waitLimitLaws = {Det(9.0f), Det(3.0f), Det(5.0f)};
    Start();
    Arrive(0, 0.0f); // deadline 9
    Arrive(1, 1.0f); // 4
    Arrive(2, 0.0f); // 5
    Arrive(1, 2.0f); // 5, after the earlier arrival with the same deadline
    EXPECT_FALSE(EventListTestAccess::Listed(t.m.events, q->index));
    std::vector<float> deadlines;
    for (int i = 0; i < 4; ++i) {
        const QueueRequest r = q->TakeRequest({1, 1, 1});
        deadlines.push_back(r.deadline);
        if (i == 1) {
            EXPECT_EQ(r.type, 2);
        }
    }
    EXPECT_EQ(deadlines, (std::vector<float>{4.0f, 5.0f, 5.0f, 9.0f}));
}

// A request of type A arrives at 5 with a fixed limit of 10; B requests arrive every 7.5.
TEST(QueueRunTest, FixedLimitRefusesStrictlyAfterTheDeadlineDatedAtIt) {
    TestModel t(2);
    CGenerator* ga = t.Generator("GA", Det(1000.0f), 0);
    ga->firstTime = 5.0f;
    CGenerator* gb = t.Generator("GB", Det(7.5f), 1);
    CQueue* q = t.m.AddQueue("Q");
    q->waitLimitRule = wlFixed;
    q->waitLimit = 10.0f;
    q->lengthHistOn[1] = 1;
    q->lengthHist[1] = std::make_unique<CIDistribution>();
    t.Link(ga, q);
    t.Link(gb, q);
    t.StopByTime(20.0f);
    t.m.Run();
    EXPECT_FLOAT_EQ(t.m.now, 22.5f);
    EXPECT_EQ(q->inputCounts, (std::vector<uint32_t>{5, 1, 4}));
    EXPECT_EQ(q->refusals, (std::vector<float>{0.6f, 1.0f, 0.5f}));
    EXPECT_EQ(q->maxWaitTime[1], 10.0f);
    EXPECT_EQ(q->waitTime[1], 10.0f);
    EXPECT_FLOAT_EQ(q->avgLength[0], 30.0f / 22.5f);
    // Type A waited alone from 5 to its deadline 15, not to 22.5.
    EXPECT_EQ(q->lengthHist[1]->weights[0], 5.0f);
    EXPECT_EQ(q->lengthHist[1]->weights[1], 10.0f);
    const CDispose& refusal = *t.refusal;
    EXPECT_EQ(refusal.inputCounts, (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_EQ(refusal.minLifeTime[0], 10.0f);
    EXPECT_EQ(refusal.maxLifeTime[0], 10.0f);
    EXPECT_EQ(q->inQueue, (std::vector<uint32_t>{2, 0, 2}));
}

TEST(QueueRunTest, ARequestTakenExactlyAtItsFixedDeadlineIsServed) {
    // K is busy over [0, 3]; the request waiting since 1 with a limit of 2 is due at 3.
    TestModel t;
    CGenerator* first = t.Generator("G0", Det(1000.0f));
    CGenerator* g = t.Generator("G", Det(1000.0f));
    g->firstTime = 1.0f;
    CQueue* q = t.m.AddQueue("Q");
    q->waitLimitRule = wlFixed;
    q->waitLimit = 2.0f;
    CChannel* k = t.Channel("K", Det(3.0f));
    CDispose* d = t.m.AddDispose("D");
    t.Link(first, k);
    t.Link(g, q);
    t.Link(q, k);
    t.Link(k, d);
    t.StopByTime(5.0f);
    t.m.Run();
    EXPECT_EQ(t.refusal->inputCounts[0], 0u);
    EXPECT_EQ(k->inputCounts[0], 2u);
    EXPECT_EQ(q->maxWaitTime[1], 2.0f);
    EXPECT_EQ(d->maxLifeTime[0], 5.0f);
}

TEST(QueueRunTest, TakingTheRequestDueFirstMovesTheTimeoutToTheNextDeadline) {
    // A waits from 1 (limit 4, due at 5), B from 1.5 (limit 9, due at 10.5). K, busy with a B
    // until 4, takes A at 4 and serves it until 7: the next event is then K's at 7, not one at 5.
    TestModel t(2);
    CGenerator* first = t.Generator("G0", Det(1000.0f), 1);
    CGenerator* ga = t.Generator("GA", Det(1000.0f), 0);
    CGenerator* gb = t.Generator("GB", Det(1000.0f), 1);
    ga->firstTime = 1.0f;
    gb->firstTime = 1.5f;
    CQueue* q = t.m.AddQueue("Q");
    q->waitLimitRule = wlRandom;
    q->waitLimitLaws = {Det(4.0f), Det(9.0f)};
    CChannel* k = t.Channel("K", Det(4.0f));
    k->serviceLaws[0] = Det(3.0f);
    t.Link(first, k);
    t.Link(ga, q);
    t.Link(gb, q);
    t.Link(q, k);
    t.Link(k, t.refusal);
    t.StopByTime(4.5f);
    t.m.InitRun();
    while (t.m.now < 4.0f)
        t.m.Step();
    EXPECT_EQ(q->Waiting(0), 1u);
    EXPECT_EQ(q->nextTimeout, 10.5f);
    while (!t.m.Stopped())
        t.m.Step();
    EXPECT_EQ(t.m.now, 7.0f);
    t.m.FinishRun();
    EXPECT_EQ(q->refusals[0], 0.0f);
    EXPECT_EQ(k->inputCounts, (std::vector<uint32_t>{3, 1, 2}));
}

// With priority classes the expired requests of all classes leave in deadline order.
TEST(QueueRunTest, PurgeAcrossClassesDatesRemovalsInTimeOrder) {
    TestModel t(2);
    t.m.RequestType(1)->priority = 1;
    CGenerator* gb = t.Generator("GB", Det(100.0f), 1);
    CGenerator* ga = t.Generator("GA", Det(100.0f), 0);
    ga->firstTime = 1.0f;
    CGenerator* late = t.Generator("GL", Det(100.0f), 1);
    late->firstTime = 20.0f;
    CQueue* q = t.m.AddQueue("Q");
    q->usePriority = 1;
    q->waitLimitRule = wlFixed;
    q->waitLimit = 10.0f;
    q->lengthHistOn[0] = 1;
    for (CGenerator* g : {gb, ga, late})
        t.Link(g, q);
    t.StopByTime(19.0f);
    t.m.Run();
    const CIDistribution& h = *q->lengthHist[0];
    EXPECT_EQ(h.weights[0], 9.0f);
    EXPECT_EQ(h.weights[1], 2.0f);
    EXPECT_EQ(h.weights[2], 9.0f);
}

// Two requests whose random deadlines coincide: the one visited last is refused first.
TEST(QueueRunTest, EqualRandomDeadlinesAreRefusedAtTheSameTime) {
    TestModel t(2);
    CGenerator* ga = t.Generator("GA", Det(100.0f), 0);
    CGenerator* gb = t.Generator("GB", Det(100.0f), 1);
    gb->firstTime = 2.0f;
    CQueue* q = t.m.AddQueue("Q");
    q->waitLimitRule = wlRandom;
    q->waitLimitLaws = {Det(5.0f), Det(3.0f)};
    t.Link(ga, q);
    t.Link(gb, q);
    t.StopByTime(50.0f);
    t.m.InitRun();
    while (t.refusal->inputCounts[1] + t.refusal->inputCounts[2] == 0)
        t.m.Step();
    EXPECT_EQ(t.m.now, 5.0f);
    EXPECT_EQ(t.refusal->inputCounts[2], 1u);
    EXPECT_EQ(q->nextTimeout, 5.0f);
    t.m.Step();
    EXPECT_EQ(t.m.now, 5.0f);
    EXPECT_EQ(t.refusal->inputCounts[1], 1u);
    EXPECT_FALSE(EventListTestAccess::Listed(t.m.events, q->index));
    t.m.FinishRun();
    EXPECT_EQ(q->refusals[0], 1.0f);
    EXPECT_EQ(q->waitTime[1], 5.0f);
    EXPECT_EQ(q->waitTime[2], 3.0f);
}

// A waiting request of another type does not hold up one the channel can take.
TEST(QueueRunTest, OtherTypesWaitingDoNotHoldARequestBack) {
    TestModel t(2);
    CGenerator* ga = t.Generator("GA", Det(100.0f), 0);
    CGenerator* gb = t.Generator("GB", Det(100.0f), 1);
    gb->firstTime = 1.0f;
    CQueue* q = t.m.AddQueue("Q");
    CChannel* k = t.Channel("K", Det(1.0f));
    k->accepted = {0, 1};
    CDispose* d = t.m.AddDispose("D");
    t.Link(ga, q);
    t.Link(gb, q);
    t.Link(q, k);
    t.Link(k, d);
    t.StopByTime(50.0f);
    t.m.Run();
    EXPECT_EQ(q->zeroWaitCount, (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_EQ(d->inputCounts, (std::vector<uint32_t>{1, 0, 1}));
}

} // namespace
