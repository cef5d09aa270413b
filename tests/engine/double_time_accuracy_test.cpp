// Runs whose model time is past 2^23, where a float's step is 1 or 2, as long as the models'
// intervals: float time biases them, double time keeps them at the exact values. The generators
// start late, so that a million arrivals show at once what a run from 0 shows after ten or
// twenty million: about a third of a second in an optimised build.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/double_time_run.h"
#include "engine/indicator_codes.h"
#include "test_models.h"

namespace {

// Generator → queue → channel → dispose, the first arrival at `start`.
struct OneChannel {
    OneChannel(DLaw interval, DLaw service, float start, uint32_t arrivals) {
        CGenerator* g = t.Generator("G", interval);
        g->firstTime = start;
        CQueue* q = t.m.AddQueue("Q");
        CChannel* k = t.Channel("K", service);
        CDispose* d = t.m.AddDispose("D");
        t.Link(g, q);
        t.Link(q, k);
        t.Link(k, d);
        t.StopByCount(arrivals);
    }
    TestModel t;
};

double Indicator(const CQueuingSystem& m, uint8_t code, const char* object) {
    return m.FloatIndicator(code, m.ObjectIndex(object), kNone);
}

// Intervals of 1.1 and services of 0.75 from 2^23 on: no request ever waits and every one lives
// 0.75. In float time both become 1 (a service ends as the next request comes); in double time
// the values are exact, without noise.
TEST(DoubleTimeAccuracyTest, DeterministicTimesStayExactPastTheFloatsStep) {
    constexpr float kStart = 8388608.0f;
    OneChannel floatRun(Det(1.1f), Det(0.75f), kStart, 1000000);
    floatRun.t.m.Run();
    EXPECT_EQ(Indicator(floatRun.t.m, icMeanLifeTime, "D"), 1.0);

    OneChannel doubleRun(Det(1.1f), Det(0.75f), kStart, 1000000);
    EXPECT_EQ(RunInDoubleTime(doubleRun.t.m, 1), 0);
    const CQueuingSystem& m = doubleRun.t.m;
    EXPECT_EQ(m.LastRunEnd(), rnCriterion);
    EXPECT_EQ(m.entered, floatRun.t.m.entered);
    EXPECT_EQ(Indicator(m, icMeanLifeTime, "D"), 0.75);
    EXPECT_EQ(Indicator(m, icMeanWaitTime, "Q"), 0.0);
    // The service under way at the end counts the part of it done.
    EXPECT_NEAR(Indicator(m, icMeanServiceTime, "K"), 0.75, 1e-6);
    // The interval is float(1.1); the end time is stored as a float.
    EXPECT_NEAR(m.now, double(kStart) + double(m.entered - 1) * double(1.1f), 1.0);
}

// M/M/1 at load 0.9 (λ = 0.9, μ = 1) from 2^24 on, where the step is 2: the mean wait in the
// queue is ρ / (μ - λ) = 9. In float time a million arrivals give 23 % to 35 % more (streams 0
// to 7); in double time they are within 3.1 % of it, their standard deviation 1.8 %, so the
// bound of 6 % is over three of them.
TEST(DoubleTimeAccuracyTest, MeanWaitOfLoadedQueueStaysAtTheory) {
    constexpr float kStart = 16777216.0f;
    const auto waitError = [](const CQueuingSystem& m) {
        return Indicator(m, icMeanWaitTime, "Q") / 9.0 - 1.0;
    };
    OneChannel floatRun(Expo(0.9f), Expo(1.0f), kStart, 1000000);
    ResetRandomSource();
    floatRun.t.m.Run();
    EXPECT_GT(waitError(floatRun.t.m), 0.15);

    OneChannel doubleRun(Expo(0.9f), Expo(1.0f), kStart, 1000000);
    ResetRandomSource();
    RunInDoubleTime(doubleRun.t.m, 1);
    EXPECT_LT(std::abs(waitError(doubleRun.t.m)), 0.06);
}

} // namespace
