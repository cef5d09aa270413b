// The normal law's interval probabilities, which the chi-square test's expected frequencies come
// from, pinned to values worked out apart (in double, by the 7-point Gauss-Legendre rule with
// the nodes and weights held to 9 decimals and 1/sqrt(2 pi) held as a float, 0.3989422917...).
// A comparison with the exact integral cannot see slips of the order of the rule's own error.
#include <gtest/gtest.h>

#include "stat/random_stat.h"

namespace {

TEST(NormalIntervalTest, ProbabilitiesOfTheSevenPointRule) {
    const struct {
        float x1, x2, mean, sd;
        double expected;
    } rows[] = {
        {-1.0f, 1.0f, 0.0f, 1.0f, 0.6826895117508921},
        {0.0f, 0.5f, 0.0f, 1.0f, 0.19146246671614645},
        {1.0f, 2.0f, 0.0f, 1.0f, 0.13590512583767295},
        {4.0f, 7.0f, 5.0f, 2.0f, 0.5328072225341406},
        {-0.5f, 1.5f, 3.0f, 0.75f, 0.022748602304211666},
        // A negative deviation counts as its size, as sampling takes it.
        {1.0f, 2.0f, 1.5f, -0.5f, 0.6826895117508921},
        {2.5f, 3.5f, 3.0f, 1.5f, 0.2611173270610378},
        {0.1f, 0.3f, 0.2f, 0.05f, 0.9545012931814773},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "[" << row.x1 << ", " << row.x2 << "], m " << row.mean << ", s " << row.sd);
        EXPECT_DOUBLE_EQ(NormalIntervalProbability(row.x1, row.x2, row.mean, row.sd), row.expected);
        EXPECT_DOUBLE_EQ(LawIntervalProbability(DLaw{lkNormal, row.mean, row.sd}, row.x1, row.x2),
                         row.expected);
    }
}

// 1000 values in 8 intervals of [0, 8] against the normal law with mean 4 and deviation 1.5:
// each expected frequency is 1000 times the probability of its interval, rounded to a float.
TEST(NormalIntervalTest, ExpectedFrequenciesOfTheChiSquareTest) {
    CFDistribution histogram;
    histogram.lower = 0.0f;
    histogram.upper = 8.0f;
    histogram.intervals = 8;
    histogram.Prepare();
    histogram.counts = {20, 70, 160, 250, 245, 160, 75, 20};
    histogram.valueCount = 1000;
    std::vector<float> expected(8, 0.0f);
    histogram.ChiSquare(DLaw{lkNormal, 4.0f, 1.5f}, expected.data());
    EXPECT_EQ(expected,
              (std::vector<float>{18.91975212097168f, 68.46109008789062f, 161.2813262939453f,
                                  247.50747680664062f, 247.50747680664062f, 161.2813262939453f,
                                  68.46109008789062f, 18.91975212097168f}));
}

} // namespace
