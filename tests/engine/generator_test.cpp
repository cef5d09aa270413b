#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "test_models.h"

namespace {

struct BatchCase {
    float law;
    uint32_t created;
};

// Readable test names.
void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << "law " << c.law;
}

class BatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchTest, BatchSizeRoundsDownUnlessTheFractionReachesHalfAndABit) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(5.0f));
    g->batchLaw = Det(GetParam().law);
    t.Link(g, t.refusal);
    t.StopByTime(12.0f); // events at 0, 5, 10 and 15
    t.m.Run();
    EXPECT_EQ(t.m.entered, 4 * GetParam().created);
}

INSTANTIATE_TEST_SUITE_P(Laws, BatchTest,
                         ::testing::Values(BatchCase{0.0f, 0}, BatchCase{2.5f, 2},
                                           BatchCase{2.50001f, 3}, BatchCase{2.6f, 3},
                                           BatchCase{-3.0f, 0}));

TEST(GeneratorTest, RequestsCarryTheTimeOfTheirEvent) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(5.0f));
    CDispose* d = t.m.AddDispose("D");
    CChannel* k = t.Channel("K", Det(1.5f));
    t.Link(g, k);
    t.Link(k, d);
    t.StopByCount(2);
    t.m.Run();
    EXPECT_FLOAT_EQ(t.m.now, 10.0f);
    EXPECT_EQ(d->inputCounts[0], 2u);
    EXPECT_FLOAT_EQ(d->maxLifeTime[0], 1.5f);
}

struct MixCase {
    int random;
    std::vector<float> probs;
    uint8_t type;
};

// Readable test names.
void PrintTo(const MixCase& c, std::ostream* os) {
    *os << "draw " << c.random << " mix " << ::testing::PrintToString(c.probs);
}

class MixTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixTest, TypeIsTheFirstEntryWhoseRunningSumReachesTheThreshold) {
    TestModel t(2);
    CGenerator* g = t.Generator("G", Det(1.0f));
    g->AddType(1);
    g->typeProbs = GetParam().probs;
    t.Link(g, t.refusal);
    const int wanted = GetParam().random;
    PrepareRandom([wanted](int v) { return v == wanted; });
    t.m.InitRun();
    t.m.Step();
    EXPECT_EQ(g->inputCounts[size_t(GetParam().type) + 1], 1u);
    t.m.FinishRun();
}

INSTANTIATE_TEST_SUITE_P(Draws, MixTest,
                         ::testing::Values(MixCase{9830, {0.3f, 0.7f}, 0},
                                           MixCase{9831, {0.3f, 0.7f}, 1},
                                           MixCase{0, {0.3f, 0.7f}, 0}, MixCase{0, {0.0f, 1.0f}, 0},
                                           MixCase{20000, {0.2f, 0.2f}, 1}));

// G hands on at random to A (probability 0.5, never able to accept) and B (0.5).
TEST(RoutingTest, RandomRoutingRefusesTheShareOfReceiversThatCannotAccept) {
    ResetRandomSource();
    TestModel t;
    CGenerator* g = t.Generator("G", Expo(1.0f));
    CChannel* a = t.Channel("A", Det(1.0f));
    a->accepted[0] = 0;
    CDispose* b = t.m.AddDispose("B");
    t.Link(g, a);
    t.Link(g, b);
    t.Link(a, b);
    g->routing = crRandom;
    g->receiverProbs = {0.5f, 0.5f};
    t.StopByCount(9999);
    t.m.Run();
    EXPECT_EQ(a->inputCounts[0], 0u);
    EXPECT_NEAR(double(b->inputCounts[0]), 5000.0, 250.0);
    EXPECT_EQ(b->inputCounts[0] + t.refusal->inputCounts[0], 10000u);
}

TEST(RoutingTest, RandomRoutingEdgeDraws) {
    TestModel t;
    CGenerator* g = t.m.AddGenerator("G");
    CDispose* a = t.m.AddDispose("A");
    CDispose* b = t.m.AddDispose("B");
    g->routing = crRandom;
    EXPECT_EQ(g->SelectReceiver(0), kNone); // no receivers
    t.Link(g, a);
    t.Link(g, b);
    g->receiverProbs = {0.0f, 0.0f};
    ResetRandomSource();
    EXPECT_EQ(g->SelectReceiver(0), kNone);
    EXPECT_EQ(RandomInt(), 130); // nothing was drawn
    g->receiverProbs = {0.0f, 1.0f};
    PrepareRandom([](int v) { return v == 0; });
    EXPECT_EQ(g->SelectReceiver(0), a->index);
    g->routing = crInOrder;
    EXPECT_EQ(g->SelectReceiver(0), a->index);
}

TEST(RoutingTest, RandomChoicesAtTheLastDraw) {
    // At draw 32767 the threshold is the whole total: the last one that can take the request is
    // chosen, for receivers as for a channel's sources.
    TestModel t;
    CGenerator* g = t.m.AddGenerator("G");
    CQueue* q1 = t.m.AddQueue("Q1");
    CQueue* q2 = t.m.AddQueue("Q2");
    CQueue* q3 = t.m.AddQueue("Q3");
    CChannel* k = t.Channel("K", Det(1.0f));
    for (CQSObject* q : {q1, q2, q3}) {
        t.Link(g, q);
        t.Link(q, k);
    }
    g->routing = crRandom;
    g->receiverProbs = {0.1f, 0.2f, 0.7f};
    k->sourceRule = crRandom;
    k->sourceProbs = {0.1f, 0.2f, 0.7f};
    t.m.InitRun();
    PrepareRandom([](int v) { return v == 32767; });
    EXPECT_EQ(g->SelectReceiver(0), q3->index);
    k->deviceCount = 0; // K takes nothing, so the queues keep what they get
    for (CQueue* q : {q1, q2, q3})
        q->Receive(Request{0, 0.0f});
    PrepareRandom([](int v) { return v == 32767; });
    EXPECT_EQ(k->SelectSource(k->accepted), q3->index);
    t.m.FinishRun();
}

TEST(RoutingTest, TheRandomThresholdIsRoundedToAFloat) {
    // Probabilities 0.3 and 0.4 at draw 14043: 14043 * total / 32767 is 0.30000002 in double but
    // the float 0.3f, which the first running sum reaches.
    TestModel t;
    CGenerator* g = t.m.AddGenerator("G");
    CQueue* q1 = t.m.AddQueue("Q1");
    CQueue* q2 = t.m.AddQueue("Q2");
    CChannel* k = t.Channel("K", Det(1.0f));
    for (CQSObject* q : {q1, q2}) {
        t.Link(g, q);
        t.Link(q, k);
    }
    const double total = double(float(double(0.3f) + double(0.4f)));
    EXPECT_GT(14043.0 * total / 32767.0, double(0.3f));
    g->routing = crRandom;
    g->receiverProbs = {0.3f, 0.4f};
    k->sourceRule = crRandom;
    k->sourceProbs = {0.3f, 0.4f};
    t.m.InitRun();
    PrepareRandom([](int v) { return v == 14043; });
    EXPECT_EQ(g->SelectReceiver(0), q1->index);
    k->deviceCount = 0; // K takes nothing, so the queues keep what they get
    q1->Receive(Request{0, 0.0f});
    q2->Receive(Request{0, 0.0f});
    PrepareRandom([](int v) { return v == 14043; });
    EXPECT_EQ(k->SelectSource(k->accepted), q1->index);
    t.m.FinishRun();
}

TEST(RoutingTest, RandomRoutingSharesOutOnlyAmongReceiversThatCanAccept) {
    // A (0.5) never accepts; B (0.5) takes the thresholds up to 0.5 and the rest is refused.
    TestModel t;
    CGenerator* g = t.m.AddGenerator("G");
    CChannel* a = t.Channel("A", Det(1.0f));
    a->accepted[0] = 0;
    CDispose* b = t.m.AddDispose("B");
    t.Link(g, a);
    t.Link(g, b);
    g->routing = crRandom;
    g->receiverProbs = {0.5f, 0.5f};
    for (const auto& [draw, chosen] : {std::pair<int, uint8_t>{100, b->index},
                                       {16383, b->index},
                                       {16384, kNone},
                                       {32767, kNone}}) {
        PrepareRandom([draw](int v) { return v == draw; });
        EXPECT_EQ(g->SelectReceiver(0), chosen) << "draw " << draw;
    }
}

TEST(RoutingTest, ByCountPrefersTheFewestRequestsAndTheFirstOnTies) {
    TestModel t;
    CGenerator* g = t.m.AddGenerator("G");
    CQueue* q1 = t.m.AddQueue("Q1");
    CQueue* q2 = t.m.AddQueue("Q2");
    t.Link(g, q1);
    t.Link(g, q2);
    g->routing = crByCount;
    t.m.InitRun();
    for (int i = 0; i < 3; ++i) {
        q1->Receive(Request{0, 0.0f});
        q2->Receive(Request{0, 0.0f});
    }
    EXPECT_EQ(g->SelectReceiver(0), q1->index);
    q1->Receive(Request{0, 0.0f});
    EXPECT_EQ(g->SelectReceiver(0), q2->index);
    q2->lengthLimit = 3;
    EXPECT_EQ(g->SelectReceiver(0), q1->index);
    // The admitted types are read when a run starts.
    q1->admitted[0] = 0;
    q1->Init();
    EXPECT_EQ(g->SelectReceiver(0), kNone);
    t.m.FinishRun();
}

// M/M/1 with arrival rate 0.5 and service rate 1: mean wait rho / (mu - lambda) = 1, mean
// number waiting 0.5, utilisation 0.5 and mean time in the system 2.
TEST(QueueingTheoryTest, LongExponentialRunAgreesWithMM1) {
    ResetRandomSource();
    TestModel t;
    CGenerator* g = t.Generator("G", Expo(0.5f));
    CQueue* q = t.m.AddQueue("Q");
    CChannel* k = t.Channel("K", Expo(1.0f));
    CDispose* d = t.m.AddDispose("D");
    t.Link(g, q);
    t.Link(q, k);
    t.Link(k, d);
    t.StopByCount(400000);
    t.m.Run();
    EXPECT_NEAR(q->waitTime[0], 1.0, 0.06);
    EXPECT_NEAR(q->avgLength[0], 0.5, 0.03);
    EXPECT_NEAR(k->utilisation, 0.5, 0.01);
    EXPECT_NEAR(d->lifeTime[0], 2.0, 0.08);
    EXPECT_NEAR(t.m.avgInSystem, 1.0, 0.05);
}

} // namespace

namespace {

// The walk over the mix as the request types' shares are added one by one.
uint8_t WalkTheMix(const std::vector<float>& probs, float threshold) {
    uint8_t e = 0;
    float sum = 0.0f;
    while (threshold > sum && e < probs.size()) {
        sum = float(double(sum) + double(probs[e]));
        ++e;
    }
    return e > 0 ? uint8_t(e - 1) : 0;
}

// The type choice from running sums built once per run picks, for every value of the draw, the
// type the walk over the mix picks: rising sums, equal and zero shares, sums past 1, falling
// sums (a negative share), NaN, and the long mixes whose walk starts from a bucket of draws.
TEST(GeneratorTest, TypeChoiceMatchesTheWalkOverTheMixForEveryDraw) {
    std::vector<std::vector<float>> mixes = {
        {1.0f},
        {0.3f, 0.7f},
        {0.25f, 0.0f, 0.25f, 0.5f},
        {0.5f, 0.5f, 0.5f},
        {0.4f, -0.2f, 0.3f, 0.5f},
        {0.2f, std::nanf(""), 0.8f},
        {0.0f, 0.0f, 0.0f},
    };
    for (int n : {9, 50, 249}) {
        mixes.push_back(std::vector<float>(size_t(n), 1.0f / float(n)));
        std::vector<float> uneven;
        for (int i = 0; i < n; ++i)
            uneven.push_back(i % 3 == 0 ? 0.0f : 3.0f / float(2 * n));
        mixes.push_back(uneven);
    }
    std::vector<float> falling(20, 0.06f);
    falling[13] = -0.3f;
    mixes.push_back(falling);
    for (const std::vector<float>& probs : mixes) {
        TestModel t(250);
        CGenerator* g = t.m.AddGenerator("G");
        for (size_t e = 0; e < probs.size(); ++e) {
            g->AddType(uint8_t(e));
            g->typeProbs[e] = probs[e];
        }
        ASSERT_EQ(g->typeCount, probs.size());
        g->Init();
        for (int r = 0; r <= 32767; ++r) {
            const float threshold = float(double(r) * (1.0 / 32767.0));
            ASSERT_EQ(g->ChooseType(r), WalkTheMix(probs, threshold))
                << probs.size() << " types, draw " << r;
        }
    }
}

} // namespace
