// The edges of a warm-up: events exactly at its end, services under way across it, and the
// extremes that go on from the state at the restart.
#include <gtest/gtest.h>

#include "test_models.h"

namespace {

// G -> D, one arrival every 1 from 0, the run ends after the sixth (at 5).
struct ArrivalCase {
    const char* name;
    float warmup;
    uint32_t counted; // the arrivals the statistics hold
    bool reached;
};

void PrintTo(const ArrivalCase& c, std::ostream* out) {
    *out << c.name;
}

class WarmupEnd : public ::testing::TestWithParam<ArrivalCase> {};

// The restart comes before the first event at or after the warm-up time, so an arrival exactly
// at that time is counted after the restart, once; one just before it is left out.
TEST_P(WarmupEnd, AnArrivalAtTheWarmupTimeIsCountedAfterTheRestart) {
    const ArrivalCase& c = GetParam();
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    CDispose* d = t.m.AddDispose("D");
    t.Link(g, d);
    t.StopByCount(5);
    t.m.warmupTime = c.warmup;
    t.m.Run();
    EXPECT_EQ(t.m.WarmupReached(), c.reached);
    EXPECT_EQ(t.m.now, 5.0f);
    EXPECT_EQ(t.m.IntIndicator(0, kNone, kNone), c.counted);
    EXPECT_EQ(t.m.IntIndicator(0, kNone, 0), c.counted);
    EXPECT_EQ(g->inputCounts[0], c.counted);
    // Every arrival leaves at once: what the dispose counts is what the generator made.
    EXPECT_EQ(d->inputCounts[0], c.counted);
    EXPECT_EQ(t.m.IntIndicator(24, kNone, kNone), c.counted);
}

INSTANTIATE_TEST_SUITE_P(Times, WarmupEnd,
                         ::testing::Values(ArrivalCase{"None", 0.0f, 6, false},
                                           ArrivalCase{"BetweenArrivals", 2.5f, 3, true},
                                           ArrivalCase{"AtAnArrival", 3.0f, 3, true},
                                           ArrivalCase{"JustAfterAnArrival", 3.25f, 2, true},
                                           ArrivalCase{"AtTheLastArrival", 5.0f, 1, true},
                                           ArrivalCase{"AfterTheEnd", 5.5f, 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// G -> K -> D: arrivals every 4 from 0, services of 2 on one device, so the device works over
// [0, 2], [4, 6], [8, 10] and starts [12, 14] as the run ends at 12 (after the fourth arrival).
struct BusyCase {
    const char* name;
    float warmup;
    float busy; // the busy time over (warm-up, 12]
    float idle; // the idle time over the same span
};

void PrintTo(const BusyCase& c, std::ostream* out) {
    *out << c.name;
}

class WarmupBusyTime : public ::testing::TestWithParam<BusyCase> {};

TEST_P(WarmupBusyTime, CountsOnlyThePartAfterTheWarmup) {
    const BusyCase& c = GetParam();
    TestModel t;
    CGenerator* g = t.Generator("G", Det(4.0f));
    CChannel* k = t.Channel("K", Det(2.0f));
    CDispose* d = t.m.AddDispose("D");
    t.Link(g, k);
    t.Link(k, d);
    t.StopByCount(3);
    t.m.warmupTime = c.warmup;
    t.m.Run();
    ASSERT_TRUE(t.m.WarmupReached());
    ASSERT_EQ(t.m.now, 12.0f);
    EXPECT_FLOAT_EQ(c.busy + c.idle, 12.0f - c.warmup);
    // The services taken after the warm-up: those starting at 4, 8 and 12.
    ASSERT_EQ(k->inputCounts[0], 3u);
    EXPECT_FLOAT_EQ(k->avgService, c.busy / 3.0f);
    EXPECT_FLOAT_EQ(k->avgIdle, c.idle / 3.0f);
    EXPECT_FLOAT_EQ(k->utilisation, c.busy / (c.busy + c.idle));
}

INSTANTIATE_TEST_SUITE_P(
    Times, WarmupBusyTime,
    ::testing::Values(
        // The first service spans the warm-up: only its last 1.5 count.
        BusyCase{"ServiceSpansIt", 0.5f, 1.5f + 2.0f + 2.0f, 2.0f + 2.0f + 2.0f},
        // The first service ends exactly then: none of it counts.
        BusyCase{"ServiceEndsAtIt", 2.0f, 2.0f + 2.0f, 2.0f + 2.0f + 2.0f},
        // The device is idle then: its idle time counts from the warm-up on.
        BusyCase{"DeviceIdle", 3.0f, 2.0f + 2.0f, 1.0f + 2.0f + 2.0f},
        // A service starts exactly then: all of it counts, and no idle time before it.
        BusyCase{"ServiceStartsAtIt", 4.0f, 2.0f + 2.0f, 2.0f + 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// G1 brings five requests at 0, G2 one at 4.5; one device serves each in 1 from the queue. The
// queue holds 4 at 0, 3 at 1, 2 at 2, 1 at 3, 0 at 4 and 1 again from 4.5, where the run ends.
class Peak : public TestModel {
public:
    Peak() {
        g1 = Generator("G1", Det(1000.0f));
        g1->batchLaw = Det(5.0f);
        g2 = Generator("G2", Det(1000.0f));
        g2->firstTime = 4.5f;
        q = m.AddQueue("Q");
        k = Channel("K", Det(1.0f));
        d = m.AddDispose("D");
        Link(g1, q);
        Link(g2, q);
        Link(q, k);
        Link(k, d);
        StopByCount(5);
    }
    CGenerator* g1;
    CGenerator* g2;
    CQueue* q;
    CChannel* k;
    CDispose* d;
};

// After the restart the longest queue and the most requests in the model start from what there
// is at the warm-up time, not from 0 and not from the larger values before it.
TEST(WarmupExtremes, StartFromTheStateAtTheWarmupTime) {
    Peak plain;
    plain.m.Run();
    ASSERT_EQ(plain.m.now, 4.5f);
    EXPECT_EQ(plain.q->maxLength[0], 4u);
    EXPECT_EQ(plain.m.maxInSystem, 5u);

    // At 2.5 two requests wait and one is served; later the queue holds at most 1 and the model
    // at most 2 (one served, one waiting at 4.5).
    Peak t;
    t.m.warmupTime = 2.5f;
    t.m.Run();
    ASSERT_TRUE(t.m.WarmupReached());
    ASSERT_EQ(t.m.now, 4.5f);
    EXPECT_EQ(t.q->inputCounts[0], 1u);
    EXPECT_EQ(t.q->maxLength[0], 2u);
    EXPECT_EQ(t.q->maxLength[1], 2u);
    EXPECT_EQ(t.m.IntIndicator(11, t.q->index, 0), 2u);
    EXPECT_EQ(t.m.maxInSystem, 3u);
    EXPECT_EQ(t.m.RequestType(0)->maxInSystem, 3u);
    EXPECT_EQ(t.m.IntIndicator(27, kNone, kNone), 3u);
    EXPECT_EQ(t.m.IntIndicator(27, kNone, 0), 3u);
}

} // namespace
