// Corners of the engine that ordinary runs seldom reach: negative random waiting limits, random
// choices over probabilities that add up to a little more than 1, and the statistics of request
// types that never arrive or change together.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/run_checks.h"
#include "test_models.h"

namespace {

// G -> Q -> K -> D: arrivals every 1 from 0, a service of 5, so the first request is served at
// once and the ones at 1, 2 and 3 wait; the run ends with the arrival at 3.
struct NegativeLimitCase {
    const char* name;
    uint8_t selection;
    DLaw limit;
};

void PrintTo(const NegativeLimitCase& c, std::ostream* out) {
    *out << c.name;
}

class NegativeWaitLimit : public ::testing::TestWithParam<NegativeLimitCase> {};

// A limit drawn below 0 counts as 0: the deadline is the arrival itself, so a waiting request
// is refused at its arrival time (at once, or when the queue is next reached) after a wait of
// 0, and the model time never runs back.
TEST_P(NegativeWaitLimit, CountsAsZero) {
    const NegativeLimitCase& c = GetParam();
    ResetRandomSource();
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    CQueue* q = t.m.AddQueue("Q");
    q->waitLimitRule = wlRandom;
    q->selectionRule = c.selection;
    q->waitLimitLaws.assign(1, c.limit);
    CChannel* k = t.Channel("K", Det(5.0f));
    CDispose* d = t.m.AddDispose("D");
    t.Link(g, q);
    t.Link(q, k);
    t.Link(k, d);
    t.StopByCount(3);
    t.m.Run();
    EXPECT_EQ(t.m.now, 3.0f);
    EXPECT_EQ(q->inputCounts[0], 4u);
    EXPECT_EQ(q->zeroWaitCount[0], 1u);
    // The requests of 1 and 2 were refused at their deadlines; the one of 3 still waits.
    EXPECT_FLOAT_EQ(q->refusals[0], 0.5f);
    EXPECT_EQ(q->inQueue[0], 1u);
    EXPECT_EQ(q->minWaitTime[0], 0.0f);
    EXPECT_EQ(q->maxWaitTime[0], 0.0f);
    EXPECT_EQ(q->waitTime[0], 0.0f);
    EXPECT_EQ(t.refusal->inputCounts[0], 2u);
    EXPECT_EQ(t.refusal->minLifeTime[0], 0.0f);
    EXPECT_EQ(t.refusal->maxLifeTime[0], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Laws, NegativeWaitLimit,
    ::testing::Values(NegativeLimitCase{"FifoConstant", srFifo, Det(-2.0f)},
                      NegativeLimitCase{"FifoUniform", srFifo, Uni(-3.0f, -1.0f)},
                      NegativeLimitCase{"LeastTimeLeftConstant", srLeastTimeLeft, Det(-2.0f)},
                      NegativeLimitCase{"LeastTimeLeftUniform", srLeastTimeLeft,
                                        Uni(-3.0f, -1.0f)}),
    [](const auto& info) { return std::string(info.param.name); });

// Probabilities 0.3, 0.3 and 0.42 add up to 1.02, which a model may have. The threshold is the
// draw's share of that whole total, 1.02 × draw / 32767, so the shares of the receivers are
// 0.3 / 1.02, 0.3 / 1.02 and 0.42 / 1.02: the first takes the draws up to 9637, the second
// those up to 19274, the third the rest. Were the total taken as 1, the draws 9638..9830 would
// go to the first and 19275..19660 to the second.
struct DrawCase {
    int draw;
    int chosen; // 0, 1 or 2: Q1, Q2 or Q3
};

const DrawCase kOverOneDraws[] = {{0, 0},     {9000, 0},  {9637, 0},  {9638, 1},  {9700, 1},
                                  {19274, 1}, {19275, 2}, {19400, 2}, {25000, 2}, {32767, 2}};

// G -> Q1, Q2, Q3 -> K, the queues holding a request each and K taking none.
class OverOne : public TestModel {
public:
    OverOne() {
        g = Generator("G", Det(1.0f));
        k = Channel("K", Det(1.0f));
        k->deviceCount = 0;
        for (const char* name : {"Q1", "Q2", "Q3"}) {
            CQueue* q = m.AddQueue(name);
            Link(g, q);
            Link(q, k);
            queues.push_back(q);
        }
        g->routing = crRandom;
        g->receiverProbs = {0.3f, 0.3f, 0.42f};
        k->sourceRule = crRandom;
        k->sourceProbs = {0.3f, 0.3f, 0.42f};
    }
    CGenerator* g;
    CChannel* k;
    std::vector<CQueue*> queues;
};

TEST(OverOneTest, RandomReceiversShareTheWholeTotal) {
    OverOne t;
    ASSERT_EQ(t.g->Validate(), 0);
    t.m.InitRun();
    for (const DrawCase& c : kOverOneDraws) {
        PrepareRandom([&c](int v) { return v == c.draw; });
        EXPECT_EQ(t.g->SelectReceiver(0), t.queues[size_t(c.chosen)]->index) << "draw " << c.draw;
    }
    t.m.FinishRun();
}

TEST(OverOneTest, RandomSourcesShareTheWholeTotal) {
    OverOne t;
    ASSERT_EQ(t.k->Validate(), 0);
    t.m.InitRun();
    for (CQueue* q : t.queues)
        q->Receive(Request{0, 0.0f});
    for (const DrawCase& c : kOverOneDraws) {
        PrepareRandom([&c](int v) { return v == c.draw; });
        EXPECT_EQ(t.k->SelectSource(t.k->accepted), t.queues[size_t(c.chosen)]->index)
            << "draw " << c.draw;
    }
    t.m.FinishRun();
}

// GA -> KA -> D brings a request of type A every 1 that lives 0.25, GB -> KB -> D one of type B
// every 1 that lives 0.75; the run ends with the tenth arrival, at 4, when four of each left.
class TwoTypes : public TestModel {
public:
    TwoTypes() : TestModel(2) {
        ga = Generator("GA", Det(1.0f), 0);
        gb = Generator("GB", Det(1.0f), 1);
        CChannel* ka = Channel("KA", Det(0.25f));
        CChannel* kb = Channel("KB", Det(0.75f));
        d = m.AddDispose("D");
        Link(ga, ka);
        Link(gb, kb);
        Link(ka, d);
        Link(kb, d);
        StopByCount(9);
    }
    CGenerator* ga;
    CGenerator* gb;
    CDispose* d;
};

std::vector<float> Frequencies(const CDistribution* histogram) {
    std::vector<float> frequencies;
    if (histogram == nullptr)
        return frequencies;
    for (int i = 0; i < histogram->intervals; ++i) {
        float frequency = 0.0f;
        float center = 0.0f;
        histogram->GetInterval(i, frequency, center);
        frequencies.push_back(frequency);
    }
    return frequencies;
}

// Intervals of 0.25 from 0: a life of 0.25 falls in interval 1, one of 0.75 in interval 3. The
// histogram of all types is kept, that of A too, that of B not.
TEST(DisposeHistogramTest, TheHistogramOfAllTypesHoldsEveryLife) {
    TwoTypes t;
    for (size_t e : {size_t(0), size_t(1)}) {
        t.d->lifeHistOn[e] = 1;
        t.d->lifeHist[e] = std::make_unique<CFDistribution>();
        t.d->lifeHist[e]->lower = 0.0f;
        t.d->lifeHist[e]->upper = 1.0f;
        t.d->lifeHist[e]->intervals = 4;
    }
    t.m.Run();
    ASSERT_EQ(t.m.now, 4.0f);
    ASSERT_EQ(t.d->inputCounts[0], 8u);
    const CDistribution* all = t.m.HistogramIndicator(22, t.d->index, kNone);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->valueCount, 8u);
    EXPECT_EQ(Frequencies(all), (std::vector<float>{0, 4, 0, 4}));
    const CDistribution* a = t.m.HistogramIndicator(22, t.d->index, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->valueCount, 4u);
    EXPECT_EQ(Frequencies(a), (std::vector<float>{0, 4, 0, 0}));
    EXPECT_EQ(t.m.HistogramIndicator(22, t.d->index, 1), nullptr);
}

// A type no generator makes has no time in the model to average over: its mean number in the
// system is 0, and so the model's, the sum of the types', stays a number.
TEST(NeverArrivingTypeTest, HasZeroRequestsOnAverage) {
    for (const float warmup : {0.0f, 2.5f}) {
        SCOPED_TRACE(warmup);
        TwoTypes t;
        t.gb->types[0] = 0; // GB makes type A too
        t.m.warmupTime = warmup;
        t.m.Run();
        EXPECT_EQ(t.m.RequestType(1)->entered, 0u);
        EXPECT_EQ(t.m.FloatIndicator(26, kNone, 1), 0.0f);
        const float a = t.m.FloatIndicator(26, kNone, 0);
        EXPECT_GT(a, 0.0f);
        EXPECT_EQ(t.m.FloatIndicator(26, kNone, kNone), a);
        EXPECT_EQ(NonFiniteIndicators(t.m), std::vector<std::string>{});
    }
}

// GA -> KA (service 4) -> D and GB -> KB (service 2) -> D, arrivals every 10, A's from 0 and
// B's from 1; the run ends after the end of B's service at 13. The model holds 1 over [0, 1),
// 2 over [1, 3), 1 over [3, 4), 0 over [4, 10), 1 over [10, 11) and 2 over [11, 13).
TEST(ModelCountHistogramTest, CountsTheTotalOfAllTypes) {
    TestModel t(2);
    CGenerator* ga = t.Generator("GA", Det(10.0f), 0);
    CGenerator* gb = t.Generator("GB", Det(10.0f), 1);
    gb->firstTime = 1.0f;
    CChannel* ka = t.Channel("KA", Det(4.0f));
    CChannel* kb = t.Channel("KB", Det(2.0f));
    CDispose* d = t.m.AddDispose("D");
    t.Link(ga, ka);
    t.Link(gb, kb);
    t.Link(ka, d);
    t.Link(kb, d);
    t.StopByTime(12.0f);
    t.m.collectCountHistogram = 1;
    t.m.countHistogram.lower = 0;
    t.m.countHistogram.upper = 3;
    t.m.countHistogram.intervals = 4;
    t.m.Run();
    ASSERT_EQ(t.m.now, 13.0f);
    EXPECT_EQ(t.m.maxInSystem, 2u);
    const CDistribution* model = t.m.HistogramIndicator(28, kNone, kNone);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Frequencies(model), (std::vector<float>{6, 3, 4, 0}));
}

} // namespace
