#include <gtest/gtest.h>

#include <ostream>

#include "test_models.h"

namespace {

// Generators GA (type A, first at 0) and GB (type B, first at 0) feed channel K with two
// devices serving A for 5 and B for 10; K fails first at 2 (half the repair time of 4) and is
// repaired at 6. A third generator GC (type C) sends straight to D and only fixes the run's end.
class FailureModel : public TestModel {
public:
    explicit FailureModel(uint8_t rule, float endAt) : TestModel(3) {
        ga = Generator("GA", Det(1000.0f), 0);
        gb = Generator("GB", Det(1000.0f), 1);
        gc = Generator("GC", Det(1000.0f), 2);
        gc->firstTime = endAt;
        k = m.AddChannel("K");
        k->deviceCount = 2;
        k->serviceLaws = {Det(5.0f), Det(10.0f), Det(1.0f)};
        k->failuresOn = 1;
        k->failureRule = rule;
        k->repairLaw = Det(4.0f);
        k->workLaw = Det(100.0f);
        d = m.AddDispose("D");
        Link(ga, k);
        Link(gb, k);
        Link(k, d);
        Link(gc, d);
        StopByTime(endAt - 0.5f);
    }
    CGenerator *ga, *gb, *gc;
    CChannel* k;
    CDispose* d;
};

TEST(ChannelFailureTest, RuleZeroRefusesEveryServiceWithItsPartialTime) {
    FailureModel t(frToRefusal, 8.0f);
    t.m.Run();
    EXPECT_EQ(t.refusal->inputCounts, (std::vector<uint32_t>{2, 1, 1, 0}));
    EXPECT_EQ(t.k->minService, 2.0f);
    EXPECT_EQ(t.k->maxService, 2.0f);
    EXPECT_FLOAT_EQ(t.k->avgService, 2.0f);
    // Both devices idle from the failure at 2 to the end at 8.
    EXPECT_FLOAT_EQ(t.k->avgIdle, 6.0f);
    EXPECT_FLOAT_EQ(t.k->utilisation, 0.25f);
    EXPECT_EQ(t.d->inputCounts[2], 0u);
}

struct WaitCase {
    float endAt;
    float avgIdle, avgService, maxIdle;
    uint32_t served; // requests that reached D from K
};

// Readable test names.
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << "end at " << c.endAt;
}

class WaitForRepairTest : public ::testing::TestWithParam<WaitCase> {};

// A (0..5) ends during the repair and is handed on at its end, 6; B (0..10) is paused for the
// 4 of the repair and ends at 14.
TEST_P(WaitForRepairTest, ServicesResumeShiftedByTheRepair) {
    const WaitCase& c = GetParam();
    FailureModel t(frWaitForRepair, c.endAt);
    t.m.Run();
    EXPECT_FLOAT_EQ(t.k->avgIdle, c.avgIdle);
    EXPECT_FLOAT_EQ(t.k->avgService, c.avgService);
    EXPECT_FLOAT_EQ(t.k->maxIdle, c.maxIdle);
    EXPECT_EQ(t.d->inputCounts[1] + t.d->inputCounts[2], c.served);
    EXPECT_EQ(t.refusal->inputCounts[0], 0u);
}

INSTANTIATE_TEST_SUITE_P(Ends, WaitForRepairTest,
                         ::testing::Values(WaitCase{3.0f, 1.0f, 2.0f, 1.0f, 0}, // during the repair
                                           WaitCase{7.0f, 3.0f, 4.0f, 4.0f,
                                                    1}, // after it, B still in service
                                           WaitCase{20.0f, 12.5f, 7.5f, 4.0f, 2})); // both done

TEST(ChannelFailureTest, WaitForRepairHandsOnAtTheShiftedEnd) {
    FailureModel t(frWaitForRepair, 20.0f);
    t.m.Run();
    EXPECT_EQ(t.d->maxLifeTime[2], 14.0f);
    EXPECT_EQ(t.d->minLifeTime[1], 6.0f);
    EXPECT_EQ(t.k->maxService, 10.0f);
}

struct ReserveCase {
    uint8_t rule;
    bool reserveBusy;
    uint32_t refused;
    uint32_t reserveServed;
};

// Readable test names.
void PrintTo(const ReserveCase& c, std::ostream* os) {
    *os << "rule " << +c.rule << " reserve busy " << c.reserveBusy;
}

class ReserveTest : public ::testing::TestWithParam<ReserveCase> {};

// K (failing at 2, one device) has reserve R (one device, service 10); RG can fill R first.
TEST_P(ReserveTest, FailedServicesGoToTheReserveWhenItCanTakeThem) {
    const ReserveCase& c = GetParam();
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1000.0f));
    CChannel* k = t.Channel("K", Det(10.0f));
    CChannel* r = t.Channel("R", Det(10.0f));
    CDispose* d = t.m.AddDispose("D");
    k->failuresOn = 1;
    k->failureRule = c.rule;
    k->repairLaw = Det(4.0f);
    k->reserve = r->index;
    t.Link(g, k);
    t.Link(k, d);
    t.Link(r, d);
    if (c.reserveBusy) {
        CGenerator* rg = t.Generator("RG", Det(1000.0f));
        t.Link(rg, r);
    }
    t.StopByTime(3.0f);
    t.m.Run();
    EXPECT_EQ(t.refusal->inputCounts[0], c.refused);
    EXPECT_EQ(r->inputCounts[0], c.reserveServed + (c.reserveBusy ? 1 : 0));
    if (c.rule == frContinueInReserve && !c.reserveBusy) {
        // Continued with its end at the failure: handed on at once, with a 0 service.
        EXPECT_EQ(d->inputCounts[0], 1u);
        EXPECT_EQ(d->lifeTime[0], 2.0f);
        EXPECT_EQ(r->minService, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ReserveTest,
                         ::testing::Values(ReserveCase{frContinueInReserve, false, 0, 1},
                                           ReserveCase{frRestartInReserve, false, 0, 1},
                                           ReserveCase{frRestartInReserve, true, 1, 0},
                                           ReserveCase{frContinueInReserve, true, 1, 0},
                                           ReserveCase{frToRefusal, false, 1, 0}));

TEST(ChannelTest, ReserveCyclesAndBadReservesNeitherLoopNorCrash) {
    TestModel t;
    t.Generator("G", Det(1.0f));
    CChannel* a = t.Channel("A", Det(1.0f));
    CChannel* b = t.Channel("B", Det(1.0f));
    CQueue* q = t.m.AddQueue("Q");
    a->failuresOn = b->failuresOn = 1;
    a->reserve = b->index;
    b->reserve = a->index;
    t.m.InitRun();
    EXPECT_EQ(a->dependentCount, 1);
    a->failed = b->failed = 1;
    EXPECT_FALSE(a->CanAccept(0));
    EXPECT_EQ(a->SelectSource(a->accepted), kNone);
    b->failed = 0;
    EXPECT_TRUE(a->CanAccept(0));
    t.m.FinishRun();

    a->reserve = q->index; // not a channel
    a->failureRule = frContinueInReserve;
    t.m.InitRun();
    a->failed = 1;
    EXPECT_FALSE(a->CanAccept(0));
    t.m.FinishRun();
}

TEST(ChannelTest, ZeroServiceTimePassesThroughWithoutDevices) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    CChannel* k = t.Channel("K", Det(0.0f));
    CDispose* d = t.m.AddDispose("D");
    t.Link(g, k);
    t.Link(k, d);
    t.StopByCount(4);
    t.m.Run();
    EXPECT_EQ(k->inputCounts[0], 5u);
    EXPECT_EQ(d->inputCounts[0], 5u);
    EXPECT_EQ(k->maxService, 0.0f);
    EXPECT_EQ(k->minService, 0.0f);
    EXPECT_EQ(k->utilisation, 0.0f);
}

TEST(ChannelTest, ACycleOfZeroTimeServicesIsCut) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    CChannel* a = t.Channel("A", Det(0.0f));
    CChannel* b = t.Channel("B", Det(0.0f));
    t.Link(g, a);
    t.Link(a, b);
    t.Link(b, a);
    t.StopByCount(1);
    t.m.Run();
    EXPECT_EQ(t.refusal->inputCounts[0], 2u);
    EXPECT_EQ(t.m.RequestType(0)->inSystem, 0u);
}

TEST(ChannelTest, TransformationChangesTheTypeAfterService) {
    TestModel t(2);
    CGenerator* g = t.Generator("G", Det(1.0f));
    CChannel* k = t.Channel("K", Det(0.5f));
    CDispose* d = t.m.AddDispose("D");
    k->transformOn = 1;
    k->transform = {1, 1};
    t.Link(g, k);
    t.Link(k, d);
    t.StopByCount(2);
    t.m.Run();
    EXPECT_EQ(d->inputCounts, (std::vector<uint32_t>{2, 0, 2}));
    EXPECT_EQ(t.m.RequestType(0)->entered, 3u);
    EXPECT_EQ(t.m.RequestType(1)->entered, 2u);
    EXPECT_EQ(t.m.RequestType(1)->maxInSystem, 1u);
    EXPECT_EQ(k->inputCounts, (std::vector<uint32_t>{3, 3, 0}));
}

TEST(ChannelTest, SourceByCountTakesTheFullestAndTheFirstOnTies) {
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    CQueue* q1 = t.m.AddQueue("Q1");
    CQueue* q2 = t.m.AddQueue("Q2");
    CChannel* k = t.Channel("K", Det(1.0f));
    t.Link(g, q1);
    t.Link(q1, k);
    t.Link(q2, k);
    k->sourceRule = crByCount;
    t.m.InitRun();
    EXPECT_EQ(k->SelectSource(k->accepted), kNone);
    t.m.now = 1.0f;
    q1->Receive(Request{0, 1.0f}); // handed on to K at once
    q2->Receive(Request{0, 1.0f});
    q1->Receive(Request{0, 1.0f});
    EXPECT_EQ(k->SelectSource(k->accepted), q1->index);
    q2->Receive(Request{0, 1.0f});
    EXPECT_EQ(k->SelectSource(k->accepted), q2->index);
    t.m.FinishRun();
}

} // namespace
