/*
 * Checks the choice of a round step for an axis and the rounding of its ends to multiples of that
 * step. RoundTickStep takes the smallest 1, 2 or 5 times a power of ten that covers the span in at
 * most maxSteps steps, and TickFloor and TickCeil then move the ends outwards.
 */
#include "analysis/axis_ticks.h"

#include <gtest/gtest.h>

namespace {

struct StepCase {
    double span;
    int maxSteps;
    double step;
};

class RoundTickStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(RoundTickStepTest, IsOneTwoOrFiveTimesAPowerOfTen) {
    const StepCase c = GetParam();
    EXPECT_DOUBLE_EQ(RoundTickStep(c.span, c.maxSteps), c.step);
}

// 100001 / 5 is 20000.2, just over 20000, so the step jumps to 50000. A span of zero or less gives
// 1.
INSTANTIATE_TEST_SUITE_P(Spans, RoundTickStepTest,
                         testing::Values(StepCase{77576.0, 5, 20000.0}, // not 15515.2
                                         StepCase{100000.0, 5, 20000.0},
                                         StepCase{100001.0, 5, 50000.0}, StepCase{1.0, 5, 0.2},
                                         StepCase{0.9, 5, 0.2}, StepCase{0.3, 6, 0.05},
                                         StepCase{7.0, 10, 1.0}, StepCase{3.0, 5, 1.0},
                                         StepCase{6e-7, 5, 2e-7}, StepCase{0.0, 5, 1.0},
                                         StepCase{-4.0, 5, 1.0}));

TEST(TickBounds, RoundToMultiplesOfTheStep) {
    EXPECT_DOUBLE_EQ(TickCeil(47537.0, 10000.0), 50000.0);
    EXPECT_DOUBLE_EQ(TickCeil(50000.0, 10000.0), 50000.0);
    // Down means towards minus infinity, so -0.25 goes to -0.4 and not to -0.2.
    EXPECT_DOUBLE_EQ(TickFloor(-0.25, 0.2), -0.4);
    // 0.1 * 3 is just above 0.3 in binary; it still counts as the multiple.
    EXPECT_DOUBLE_EQ(TickCeil(0.1 * 3, 0.1), 0.1 * 3);
    EXPECT_DOUBLE_EQ(TickFloor(0.1 * 3, 0.1), 0.1 * 3);
    // Factor levels are floats: 0.1f to 0.6f is five steps of 0.1, not three of 0.2.
    EXPECT_DOUBLE_EQ(RoundTickStep(double(0.6f) - double(0.1f), 5), 0.1);
    // 0.6f is about 0.600000024, slightly above six steps. Without a tolerance the result would be
    // 0.7.
    EXPECT_DOUBLE_EQ(TickCeil(double(0.6f), 0.1), 0.6000000000000001);
    EXPECT_DOUBLE_EQ(TickFloor(double(0.1f), 0.1), 0.1);
}

} // namespace
