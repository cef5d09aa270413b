/*
 * Checks how many requests ConfidenceRunLength asks for at a given t, precision e and model. The
 * fixture builds a small model whose exponential interval law sets the baseline, and the tests
 * then change laws or flags and compare the new count. The expected figures follow t² · variance /
 * e² with the largest variance among the laws that count, bounded by 1 below and 2147483647 above.
 */
#include "analysis/run_length.h"

#include <gtest/gtest.h>

#include "engine/queuing_system.h"

namespace {

class RunLengthTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.AddRequestType("A");
        model.AddRequestType("B");
        generator = model.AddGenerator("G");
        generator->intervalLaw = DLaw{lkExponential, 1.0f, 0.0f};
        channel = model.AddChannel("K");
        queue = model.AddQueue("Q");
        model.AddDispose("D");
    }

    int32_t Requests(float t = 1.95f, float e = 0.01f) const {
        return ConfidenceRunLength(t, e, model).requests;
    }

    CQueuingSystem model;
    CGenerator* generator = nullptr;
    CChannel* channel = nullptr;
    CQueue* queue = nullptr;
};

TEST_F(RunLengthTest, MostVariableLawDecides) {
    // 1.95² / 0.01² = 38025, times the variance 1 of the exponential interval law.
    EXPECT_EQ(Requests(), 38025);
    // The normal law's second parameter is a standard deviation: 2² = 4, and 4 · 38025 = 152100.
    channel->serviceLaws[1] = DLaw{lkNormal, 3.0f, 2.0f};
    EXPECT_EQ(Requests(), 152100);
    // A type the channel does not serve does not count.
    channel->accepted[1] = 0;
    EXPECT_EQ(Requests(), 38025);
    // The batch law is visited as well: uniform [0, 12] has variance 12.
    generator->batchLaw = DLaw{lkUniform, 0.0f, 12.0f};
    EXPECT_EQ(Requests(), 456300);
}

TEST_F(RunLengthTest, QueueLimitLawsCountOnlyForTheRandomRule) {
    queue->waitLimitLaws.assign(2, DLaw{});
    // Variance 3² = 9 gives 9 · 38025 = 342225, but only once the rule is wlRandom.
    queue->waitLimitLaws[0] = DLaw{lkNormal, 5.0f, 3.0f};
    queue->waitLimitRule = wlFixed;
    EXPECT_EQ(Requests(), 38025);
    queue->waitLimitRule = wlRandom;
    EXPECT_EQ(Requests(), 342225);
    queue->admitted[0] = 0;
    EXPECT_EQ(Requests(), 38025);
    queue->admitted[0] = 1;
    queue->waitLimitLaws.clear();
    EXPECT_EQ(Requests(), 38025);
}

TEST_F(RunLengthTest, DeterministicModelNeedsOneRequest) {
    generator->intervalLaw = DLaw{lkDeterministic, 2.0f, 0.0f};
    EXPECT_EQ(Requests(), 1);
    CQueuingSystem empty;
    EXPECT_EQ(ConfidenceRunLength(1.95f, 0.01f, empty).requests, 1);
    EXPECT_FALSE(ConfidenceRunLength(1.95f, 0.01f, empty).clamped);
}

TEST_F(RunLengthTest, BeyondTheCountRangeIsClampedAndFlagged) {
    EXPECT_FALSE(ConfidenceRunLength(1.95f, 0.01f, model).clamped);
    // 3.8025 / 1e-10 is about 3.8e10, beyond a signed 32-bit count, and a zero precision has no
    // finite answer.
    for (const float e : {0.00001f, 0.0f}) {
        const RunLength length = ConfidenceRunLength(1.95f, e, model);
        EXPECT_EQ(length.requests, 2147483647) << e;
        EXPECT_TRUE(length.clamped) << e;
    }
    // A zero precision with only deterministic laws asks for nothing.
    generator->intervalLaw = DLaw{lkDeterministic, 2.0f, 0.0f};
    EXPECT_EQ(ConfidenceRunLength(1.95f, 0.0f, model).requests, 1);
}

} // namespace
