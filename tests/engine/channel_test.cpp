#include <gtest/gtest.h>

#include <cmath>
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

TEST(ChannelFailureTest, ARunEndingInARepairCountsAServiceEndedAtTheFailureAsDone) {
    // Rule 3: the service over [0, 2] ends at the failure at 2 (the end is taken first); the run
    // ends at 5, during the repair, so the device was idle for 3 and served for 2.
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1000.0f));
    CGenerator* end = t.Generator("End", Det(1000.0f));
    end->firstTime = 5.0f;
    CChannel* k = t.Channel("K", Det(2.0f));
    k->failuresOn = 1;
    k->failureRule = frWaitForRepair;
    k->repairLaw = Det(4.0f);
    k->workLaw = Det(100.0f);
    t.Link(g, k);
    t.Link(k, t.refusal);
    t.Link(end, t.refusal);
    t.StopByTime(4.5f);
    t.m.Run();
    EXPECT_EQ(t.m.now, 5.0f);
    EXPECT_EQ(k->failed, 1);
    EXPECT_EQ(k->avgIdle, 3.0f);
    EXPECT_EQ(k->avgService, 2.0f);
    EXPECT_EQ(k->maxIdle, 3.0f);
    EXPECT_EQ(k->utilisation, 0.4f);
}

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
    bool reserveServesTheType = true;
};

// Readable test names.
void PrintTo(const ReserveCase& c, std::ostream* os) {
    *os << "rule " << +c.rule << " reserve busy " << c.reserveBusy << " serves the type "
        << c.reserveServesTheType;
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
    r->accepted[0] = c.reserveServesTheType;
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
    if (c.rule == frContinueInReserve && !c.reserveBusy && c.reserveServesTheType) {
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
                                           ReserveCase{frContinueInReserve, false, 1, 0, false},
                                           ReserveCase{frRestartInReserve, false, 1, 0, false},
                                           ReserveCase{frToRefusal, false, 1, 0}));

// Runs the model step by step and records, for the watched channel, every change of its failed
// state with the model time it happened at.
std::vector<std::pair<float, int>> FailureTimes(TestModel& t, CChannel* k) {
    std::vector<std::pair<float, int>> changes;
    t.m.InitRun();
    int failed = 0;
    while (!t.m.Stopped()) {
        t.m.Step();
        if (k->failed != failed) {
            failed = k->failed;
            changes.emplace_back(t.m.now, failed);
        }
    }
    t.m.FinishRun();
    return changes;
}

TEST(ChannelFailureTest, FailuresAndRepairsAlternateWithTheirOwnLaws) {
    // The first failure after half a repair time (2), then repairs of 4 and working times of 3.
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    g->firstTime = 0.5f;
    CChannel* k = t.Channel("K", Det(0.25f));
    k->failuresOn = 1;
    k->repairLaw = Det(4.0f);
    k->workLaw = Det(3.0f);
    t.Link(g, k);
    t.Link(k, t.refusal);
    t.StopByTime(15.0f);
    EXPECT_EQ(FailureTimes(t, k),
              (std::vector<std::pair<float, int>>{{2.0f, 1}, {6.0f, 0}, {9.0f, 1}, {13.0f, 0}}));
    // Of the arrivals at 0.5 .. 15.5 (the last event of the run is the first past its end), those
    // at 2.5 .. 5.5 and 9.5 .. 12.5 find the channel failed; the others are served.
    EXPECT_EQ(k->inputCounts[0], 8u);
    EXPECT_EQ(t.refusal->inputCounts[0], 8u + 7u);
}

// Two failing channels K1 (type A from Q1) and K2 (type B from Q2) share the reserve R, whose own
// generator GR (type C) keeps it busy for 0.5 after every 0.25 + n. K1 is failed over [2, 6), K2
// (repair time r2) over [r2 / 2, 3 r2 / 2), by default [4, 12); their own services (100) never
// end, and a failure refuses the one in service.
class SharedReserve {
public:
    explicit SharedReserve(float repair2 = 8.0f, float end = 14.0f) : t(3) {
        q1 = t.m.AddQueue("Q1");
        q2 = t.m.AddQueue("Q2");
        k1 = Failing("K1", 4.0f);
        k2 = Failing("K2", repair2);
        r = t.Channel("R", Det(1.0f));
        r->serviceLaws[2] = Det(0.5f);
        k1->reserve = k2->reserve = r->index;
        CGenerator* g1 = t.Generator("G1", Det(1.0f), 0);
        CGenerator* g2 = t.Generator("G2", Det(1.0f), 1);
        CGenerator* gr = t.Generator("GR", Det(1.0f), 2);
        g1->firstTime = g2->firstTime = 0.5f;
        gr->firstTime = 0.25f;
        t.Link(g1, q1);
        t.Link(q1, k1);
        t.Link(g2, q2);
        t.Link(q2, k2);
        t.Link(gr, r);
        for (CChannel* k : {k1, k2, r})
            t.Link(k, t.refusal);
        t.StopByTime(end);
    }
    // The type of every service R starts, in order.
    std::string Served() {
        std::string served;
        t.m.InitRun();
        std::vector<uint32_t> counts = r->inputCounts;
        while (!t.m.Stopped()) {
            t.m.Step();
            for (size_t e = 1; e < counts.size(); ++e) {
                for (; counts[e] < r->inputCounts[e]; ++counts[e])
                    served += char('A' + e - 1);
            }
        }
        t.m.FinishRun();
        return served;
    }
    CChannel* Failing(const std::string& name, float repair) {
        CChannel* k = t.Channel(name, Det(100.0f));
        k->failuresOn = 1;
        k->repairLaw = Det(repair);
        k->workLaw = Det(1000.0f);
        return k;
    }
    TestModel t;
    CQueue *q1, *q2;
    CChannel *k1, *k2, *r;
};

TEST(ReserveChannelTest, ServesTheFailedDependentsInTurnAndNeverAWorkingOne) {
    SharedReserve s;
    // Until 2 only its own requests; K1 alone failed: Q1 though Q2 is full; both failed: in turn
    // from the dependent after the one used last; K2 alone failed: Q2; both repaired: its own.
    EXPECT_EQ(s.Served(), std::string("CCC") + "AA" + "BA" + "BBBBBB" + "CC");

    // Both failed over [2, 6) from the start: the turns begin after the first dependent.
    SharedReserve both(4.0f, 8.0f);
    EXPECT_EQ(both.Served(), std::string("CCC") + "BABA" + "CC");
}

TEST(ReserveChannelTest, IdleTimeIsRecordedOnPullsAfterRepairsOnly) {
    SharedReserve s;
    s.t.m.Run();
    // Idle before the first service (0.5), then from the failure to the pull at the repair.
    EXPECT_EQ(s.k1->maxIdle, 4.0f);
    EXPECT_EQ(s.k2->maxIdle, 8.0f);

    // K (service 100) fails at 2; R with two devices stands in for it. At 3.25 the end of GR's
    // service pulls two requests from Q, one onto the device free since 0: no idle time for either.
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    g->firstTime = 0.5f;
    CQueue* q = t.m.AddQueue("Q");
    CChannel* k = t.Channel("K", Det(100.0f));
    k->failuresOn = 1;
    k->repairLaw = Det(4.0f);
    k->workLaw = Det(1000.0f);
    CChannel* r = t.Channel("R", Det(1.0f));
    r->deviceCount = 2;
    k->reserve = r->index;
    CGenerator* gr = t.Generator("GR", Det(1000.0f));
    gr->firstTime = 2.25f;
    t.Link(g, q);
    t.Link(q, k);
    t.Link(gr, r);
    t.Link(k, t.refusal);
    t.Link(r, t.refusal);
    t.StopByTime(3.0f); // the run's last event is that service end
    t.m.Run();
    EXPECT_EQ(r->maxIdle, 2.25f);
    EXPECT_EQ(r->inputCounts[0], 3u);
}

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

TEST(ChannelTest, TheRunsEndCountsEveryDeviceAsIdleOrBusyUpToIt) {
    // K serves over [0.25, 0.5] and is idle from then on; a second generator ends the run at
    // 10000001. The idle time to the end is rounded to a float (10000000.5 to 10000000) before it
    // is added to the 0.25 before the service.
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1e9f));
    g->firstTime = 0.25f;
    CGenerator* end = t.Generator("End", Det(1e9f));
    end->firstTime = 10000001.0f;
    CChannel* k = t.Channel("K", Det(0.25f));
    t.Link(g, k);
    t.Link(k, t.refusal);
    t.Link(end, t.refusal);
    t.StopByTime(10000000.0f);
    t.m.Run();
    EXPECT_EQ(t.m.now, 10000001.0f);
    EXPECT_EQ(float(double(0.25f) + (10000001.0 - 0.5)), 10000001.0f); // without that rounding
    EXPECT_EQ(k->avgIdle, 10000000.0f);
    EXPECT_EQ(k->avgService, 0.25f);

    // A service due exactly at the run's last event, but after it in the event list, has not
    // ended: it counts neither as service nor as idle time.
    TestModel u;
    CGenerator* h = u.Generator("G", Det(1.0f));
    CChannel* c = u.Channel("K", Det(1.0f));
    u.Link(h, c);
    u.Link(c, u.refusal);
    u.StopByCount(1); // the run ends with the arrival at 1, when the first service is due
    u.m.Run();
    EXPECT_EQ(u.m.now, 1.0f);
    EXPECT_EQ(c->inputCounts[0], 1u);
    EXPECT_EQ(c->avgService, 0.0f);
    EXPECT_EQ(c->avgIdle, 0.0f);
    EXPECT_EQ(c->utilisation, 0.0f);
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

TEST(ChannelTest, ZeroServiceTimeEndsJustBelowAHundredThousandth) {
    // The float nearest 0.00001 lies below it and counts as no service; the next float up is a
    // service of its own.
    for (const float c : {0.00001f, std::nextafter(0.00001f, 1.0f)}) {
        SCOPED_TRACE(c);
        TestModel t;
        CGenerator* g = t.Generator("G", Det(1.0f));
        CChannel* k = t.Channel("K", Det(c));
        CDispose* d = t.m.AddDispose("D");
        t.Link(g, k);
        t.Link(k, d);
        t.StopByCount(0);
        t.m.Run();
        const bool zero = double(c) < 0.00001;
        EXPECT_EQ(d->inputCounts[0], zero ? 1u : 0u);
        EXPECT_EQ(k->maxService, 0.0f);
        EXPECT_EQ(k->inputCounts[0], 1u);
    }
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
    // A is in the model over [0, 0.5] and [1, 1.5] of the 2 up to its last change; B only for
    // no time at 0.5 and 1.5; never more than one request at once.
    EXPECT_EQ(t.m.RequestType(0)->avgInSystem, 0.5f);
    EXPECT_EQ(t.m.RequestType(1)->avgInSystem, 0.0f);
    EXPECT_EQ(t.m.RequestType(0)->maxInSystem, 1u);
    EXPECT_EQ(t.m.maxInSystem, 1u);
    EXPECT_EQ(t.m.avgInSystem, 0.5f);
}

TEST(ChannelTest, TransformedRequestsAreCountedUnderTheirNewTypeWhileInTheModel) {
    // K turns A into B; D takes only what K hands on, and K's service outlasts the run's end.
    TestModel t(2);
    CGenerator* g = t.Generator("G", Det(1.0f));
    CChannel* k = t.Channel("K", Det(0.5f));
    CChannel* hold = t.Channel("H", Det(100.0f));
    hold->deviceCount = 5;
    k->transformOn = 1;
    k->transform = {1, 1};
    t.Link(g, k);
    t.Link(k, hold);
    t.StopByCount(3);
    t.m.InitRun();
    while (!t.m.Stopped())
        t.m.Step();
    // Arrivals at 0, 1, 2, 3: three turned into B and held, the fourth is A in service.
    EXPECT_EQ(t.m.RequestType(0)->inSystem, 1u);
    EXPECT_EQ(t.m.RequestType(1)->inSystem, 3u);
    EXPECT_EQ(t.m.RequestsInModel(), 4u);
    EXPECT_EQ(t.m.maxInSystem, 4u);
    t.m.FinishRun();
    EXPECT_EQ(t.m.RequestType(1)->maxInSystem, 3u);
    EXPECT_EQ(t.m.RequestType(1)->entered, 3u);
    EXPECT_EQ(hold->inputCounts, (std::vector<uint32_t>{3, 0, 3}));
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
