// Runs long enough for float time to bias them: past 2^23 the float step of the model time is 1,
// as long as the models' intervals. With double time the same runs keep to the exact values.
// Long: about four seconds in an optimised build.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../test_models.h"
#include "engine/double_time_run.h"
#include "engine/indicator_codes.h"

namespace {

// Generator → queue → channel → dispose.
struct OneChannel {
    OneChannel(DLaw interval, DLaw service, uint32_t arrivals) {
        CGenerator* g = t.Generator("G", interval);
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

// Intervals of 1.1 and services of 1: no request ever waits, the channel is busy 1/1.1 of the
// time and every request lives 1. Exact in double time, without noise; in float time the
// intervals become 1 past 2^23 and the services end as the next requests come.
TEST(DoubleTimeAccuracyTest, DeterministicChannelKeepsItsLoadOverTenMillionArrivals) {
    OneChannel floatRun(Det(1.1f), Det(1.0f), 10000000);
    floatRun.t.m.Run();
    EXPECT_GT(Indicator(floatRun.t.m, icUtilisation, "K"), 0.92);

    OneChannel doubleRun(Det(1.1f), Det(1.0f), 10000000);
    RunInDoubleTime(doubleRun.t.m, 1);
    const CQueuingSystem* const after = &doubleRun.t.m;
    EXPECT_EQ(after->LastRunEnd(), rnCriterion);
    EXPECT_EQ(after->entered, floatRun.t.m.entered);
    // The interval is float(1.1), the stored results floats.
    const double load = 1.0 / double(1.1f);
    EXPECT_NEAR(Indicator(*after, icUtilisation, "K"), load, 2e-6);
    EXPECT_NEAR(Indicator(*after, icMeanServiceTime, "K"), 1.0, 1e-6);
    EXPECT_NEAR(Indicator(*after, icMeanLifeTime, "D"), 1.0, 1e-6);
    EXPECT_EQ(Indicator(*after, icMeanWaitTime, "Q"), 0.0);
    EXPECT_NEAR(after->now, 1e7 * double(1.1f), 1.0);
}

// M/M/1 at load 0.9 (λ = 0.9, μ = 1): the mean wait in the queue is ρ / (μ - λ) = 9. One run of
// 10^7 arrivals is within 0.35 % of it by its standard deviation (measured over streams 0 to
// 5 in double time), so 1 % is three of them; float time is 2 % to 4 % above it.
TEST(DoubleTimeAccuracyTest, MeanWaitOfLoadedQueueStaysAtTheory) {
    const auto waitError = [](const CQueuingSystem& m) {
        return Indicator(m, icMeanWaitTime, "Q") / 9.0 - 1.0;
    };
    OneChannel floatRun(Expo(0.9f), Expo(1.0f), 10000000);
    ResetRandomSource();
    floatRun.t.m.Run();
    EXPECT_GT(waitError(floatRun.t.m), 0.015);

    OneChannel doubleRun(Expo(0.9f), Expo(1.0f), 10000000);
    ResetRandomSource();
    RunInDoubleTime(doubleRun.t.m, 1);
    const CQueuingSystem* const after = &doubleRun.t.m;
    EXPECT_LT(std::abs(waitError(*after)), 0.01);
}

} // namespace
