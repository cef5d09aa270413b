// Runs in double time against the same runs in float time, on models whose times are all exact
// in float (sums of small binary fractions): the two must leave the same model record byte for
// byte and the same end of run, so whatever the passage to the double build and back loses or
// changes shows here.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/double_time_run.h"
#include "engine/indicator_codes.h"
#include "stream/model_stream.h"
#include "test_models.h"

namespace {

struct BridgeCase {
    std::string name;
    std::function<void(TestModel&)> build;
    uint32_t runs = 1;
    // How the float run ends, so that the case is the one it says.
    RunEnd end = rnCriterion;
    bool warmupReached = false;
    bool cycleCuts = false;
    // A one-factor experiment, and whether its Run refuses it.
    uint8_t factorRun = 0;
    bool refused = false;
};

std::ostream& operator<<(std::ostream& os, const BridgeCase& c) {
    return os << c.name;
}

std::vector<uint8_t> RecordOf(CQueuingSystem& m) {
    std::vector<uint8_t> bytes;
    ModelWriter out(bytes);
    m.Save(out);
    return bytes;
}

// G (intervals 0.5) → Q → K (service 0.375, two devices) → D.
void Chain(TestModel& t, DLaw interval = Det(0.5f), DLaw service = Det(0.375f)) {
    CGenerator* g = t.Generator("G", interval);
    CQueue* q = t.m.AddQueue("Q");
    CChannel* k = t.Channel("K", service);
    CDispose* d = t.m.AddDispose("D");
    k->deviceCount = 2;
    t.Link(g, q);
    t.Link(q, k);
    t.Link(k, d);
}

const BridgeCase kCases[] = {
    {"by_arrivals", [](TestModel& t) { Chain(t), t.StopByCount(5000); }},
    {"by_time", [](TestModel& t) { Chain(t), t.StopByTime(1000.0f); }},
    {"three_in_a_row", [](TestModel& t) { Chain(t), t.StopByCount(3000); }, 3},
    {"warmup_reached",
     [](TestModel& t) {
         Chain(t);
         t.StopByCount(4000);
         t.m.warmupTime = 250.0f;
     },
     1, rnCriterion, true},
    {"warmup_not_reached",
     [](TestModel& t) {
         Chain(t);
         t.StopByCount(400);
         t.m.warmupTime = 1e6f;
     }},
    {"request_bound",
     [](TestModel& t) {
         Chain(t, Det(0.25f), Det(2.0f));
         t.StopByCount(100000);
         t.m.requestLimit = 100;
     },
     1, rnMemoryLimit},
    {"queue_limit_and_deadlines",
     [](TestModel& t) {
         Chain(t, Det(0.25f), Det(0.75f));
         CQueue* q = static_cast<CQueue*>(t.m.FindObject("Q"));
         q->lengthLimit = 6;
         q->waitLimitRule = wlFixed;
         q->waitLimit = 1.25f;
         t.StopByCount(5000);
     }},
    {"failures_and_reserve",
     [](TestModel& t) {
         Chain(t);
         CChannel* k = static_cast<CChannel*>(t.m.FindObject("K"));
         CChannel* r = t.Channel("R", Det(0.5f));
         k->failuresOn = 1;
         k->failureRule = frContinueInReserve;
         k->workLaw = Det(40.0f);
         k->repairLaw = Det(4.0f);
         k->reserve = r->index;
         t.Link(r, t.m.FindObject("D"));
         t.StopByTime(3000.0f);
     }},
    {"zero_time_cycle",
     [](TestModel& t) {
         CGenerator* g = t.Generator("G", Det(1.0f));
         CChannel* a = t.Channel("A", Det(0.0f));
         CChannel* b = t.Channel("B", Det(0.0f));
         t.Link(g, a);
         t.Link(a, b);
         t.Link(b, a);
         t.StopByCount(20);
     },
     1, rnCriterion, false, true},
};

// The channel's devices from 1 to 3, its load and the queue's mean wait the responses.
void FactorOnDevices(TestModel& t) {
    Chain(t);
    t.StopByCount(3000);
    const uint8_t k = t.m.ObjectIndex("K");
    ASSERT_EQ(t.m.SetFactor(uint32_t(k) | uint32_t(kNone) << 8 | uint32_t(fpDeviceCount) << 16,
                            1.0f, 1.0f, 3, 63),
              0);
    t.m.AddResponse(k, kNone, icUtilisation);
    t.m.AddResponse(t.m.ObjectIndex("Q"), kNone, icMeanWaitTime);
}

const BridgeCase kFactorCases[] = {
    {"factor_levels", FactorOnDevices, 2, rnCriterion, false, false, 1},
    {"factor_refused", [](TestModel& t) { Chain(t), t.StopByCount(100); }, 1, rnCriterion, false,
     false, 1, true},
};

class DoubleTimeRunTest : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(DoubleTimeRunTest, ExactTimesGiveTheFloatRunsRecord) {
    const BridgeCase& c = GetParam();
    TestModel plain;
    c.build(plain);
    ResetRandomSource();
    uint8_t code = 0;
    for (uint32_t k = 0; k < c.runs && code == 0 && plain.m.LastRunEnd() == rnCriterion; ++k) {
        plain.m.factorRun = c.factorRun;
        code = plain.m.Run();
    }
    ASSERT_EQ(code != 0, c.refused);
    ASSERT_EQ(plain.m.LastRunEnd(), c.end);
    ASSERT_EQ(plain.m.WarmupReached(), c.warmupReached);
    ASSERT_EQ(plain.m.CycleCuts() > 0, c.cycleCuts);
    TestModel exact;
    c.build(exact);
    ResetRandomSource();
    CQueuingSystem* const after = &exact.m;
    const CQSObject* const first = exact.m.Object(0);
    exact.m.factorRun = c.factorRun;
    EXPECT_EQ(RunInDoubleTime(exact.m, c.runs), code);
    // In place: whatever points into the model stays valid.
    EXPECT_EQ(exact.m.Object(0), first);

    EXPECT_EQ(RecordOf(*after), RecordOf(plain.m));
    EXPECT_EQ(after->LastRunEnd(), plain.m.LastRunEnd());
    EXPECT_EQ(after->EventsDone(), plain.m.EventsDone());
    EXPECT_EQ(after->WarmupReached(), plain.m.WarmupReached());
    EXPECT_EQ(after->StatisticsStart(), plain.m.StatisticsStart());
    EXPECT_EQ(after->FullestObject(), plain.m.FullestObject());
    EXPECT_EQ(after->CycleCuts(), plain.m.CycleCuts());
    EXPECT_EQ(after->FirstCycleCut(), plain.m.FirstCycleCut());
    EXPECT_EQ(after->warmupTime, plain.m.warmupTime);
    EXPECT_EQ(after->requestLimit, plain.m.requestLimit);
}

INSTANTIATE_TEST_SUITE_P(Models, DoubleTimeRunTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Experiments, DoubleTimeRunTest, ::testing::ValuesIn(kFactorCases),
                         [](const auto& info) { return info.param.name; });

// An observer of the model watches the run in double time through it: the model's time and
// arrivals follow the run, and its answer stops the run.
class StopAtTime final : public CRunObserver {
public:
    explicit StopAtTime(double at) : at_(at) {}
    bool RunProgress(const CQueuingSystem& model) override {
        seen.push_back(model.now);
        return model.now >= at_;
    }
    std::vector<double> seen;

private:
    double at_;
};

TEST(DoubleTimeRunTest, TheModelsObserverWatchesAndStops) {
    TestModel t;
    Chain(t);
    t.StopByCount(1000000);
    StopAtTime observer(10000.0);
    t.m.runObserver = &observer;
    RunInDoubleTime(t.m, 1);
    const CQueuingSystem* const after = &t.m;
    EXPECT_EQ(after->LastRunEnd(), rnInterrupted);
    EXPECT_EQ(after->runObserver, &observer);
    ASSERT_GE(observer.seen.size(), 2u);
    EXPECT_EQ(observer.seen.front(), 0.0);
    EXPECT_GE(observer.seen.back(), 10000.0);
    EXPECT_LT(after->entered, 1000000u);
    EXPECT_NEAR(after->now, observer.seen.back(), 1.0);
}

} // namespace
