/*
 * Pins the chi-square verdict at the 0.05 level, from the number to the Russian text shown to the
 * user. MakeChiSquareVerdict compares a statistic with the critical value for its degrees of
 * freedom, and NoVerdictReason words the case where the table has none. TestHypothesis combines
 * both for a histogram and a law, and VerdictMessage joins text and reason. Strings are compared
 * whole, so a changed wording or line break fails here.
 */
#include "analysis/hypothesis.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(ChiSquareVerdictText, EqualityAccepts) {
    const ChiSquareVerdict atCritical = MakeChiSquareVerdict(14.1f, 7);
    ASSERT_TRUE(atCritical.critical.has_value());
    EXPECT_TRUE(atCritical.accepted);
    EXPECT_EQ(atCritical.text, "Наблюдаемое значение хи-квадрат - 14.1\n"
                               "Критическое значение хи-квадрат - 14.1\n"
                               "Гипотезу можно принять с уровнем значимости 0,05.");

    // The next float above 15.5 still prints as 15.5, so the two numbers in the text look equal
    // while the verdict is a rejection. The decision therefore has to compare the floats, not
    // their printed forms.
    const ChiSquareVerdict above = MakeChiSquareVerdict(std::nextafter(15.5f, 100.0f), 8);
    EXPECT_FALSE(above.accepted);
    EXPECT_EQ(above.text, "Наблюдаемое значение хи-квадрат - 15.5\n"
                          "Критическое значение хи-квадрат - 15.5\n"
                          "Гипотеза неверна с уровнем значимости 0,05.");
}

TEST(ChiSquareVerdictText, OutsideTheTableOnlyTheObservedValue) {
    for (const int df : {0, -2, 31}) {
        const ChiSquareVerdict verdict = MakeChiSquareVerdict(2.5f, df);
        EXPECT_FALSE(verdict.critical.has_value());
        EXPECT_EQ(verdict.text, "Наблюдаемое значение хи-квадрат - 2.5") << df;
    }
}

// Outside 1..30 degrees of freedom the reason names them and the intervals that would do, by
// the number of degrees of freedom the law's parameters take.
TEST(ChiSquareVerdictText, WithoutAVerdictTheReason) {
    struct Case {
        int df;
        int intervals;
        const char* reason;
    };
    // Intervals minus degrees of freedom is 3 for a two-parameter law and 2 for a one-parameter
    // law. The limit follows from that difference: 100 - 97 = 3 gives at most 30 + 3 = 33, 33 - 31
    // = 2 gives at most 32, and 3 - 0 = 3 gives at least 1 + 3 = 4.
    const Case cases[] = {
        {97, 100,
         "Гипотеза не проверена: число степеней свободы - 97, а критические значения хи-квадрат "
         "известны только для 1 - 30.\nЧисло интервалов гистограммы - 100, а для этого закона "
         "нужно не больше 33."},
        {31, 33,
         "Гипотеза не проверена: число степеней свободы - 31, а критические значения хи-квадрат "
         "известны только для 1 - 30.\nЧисло интервалов гистограммы - 33, а для этого закона нужно "
         "не больше 32."},
        {0, 3,
         "Гипотеза не проверена: число степеней свободы - 0, а критические значения хи-квадрат "
         "известны только для 1 - 30.\nЧисло интервалов гистограммы - 3, а для этого закона нужно "
         "не меньше 4."},
        {-1, 1,
         "Гипотеза не проверена: число степеней свободы - -1, а критические значения хи-квадрат "
         "известны только для 1 - 30.\nЧисло интервалов гистограммы - 1, а для этого закона нужно "
         "не меньше 3."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoVerdictReason(c.df, c.intervals), c.reason) << c.df;
    }
    EXPECT_EQ(NoVerdictReason(1, 3), "");
    EXPECT_EQ(NoVerdictReason(30, 33), "");
}

TEST(ChiSquareVerdictText, TheTestGivesTheReasonBesideTheObservedValue) {
    CFDistribution histogram;
    histogram.intervals = 100;
    histogram.lower = 0.0f;
    histogram.upper = 10.0f;
    histogram.Prepare();
    const std::optional<HypothesisTest> test =
        TestHypothesis(histogram, DLaw{lkExponential, 1.0f, 0.0f});
    ASSERT_TRUE(test.has_value());
    // One estimated parameter leaves 100 - 1 - 1 = 98 degrees, beyond the table. The histogram
    // holds no values, so the reason depends on the interval count and the law alone.
    EXPECT_EQ(test->verdict.reason, NoVerdictReason(98, 100));
    EXPECT_EQ(VerdictMessage(test->verdict), test->verdict.text + "\n" + test->verdict.reason);
    histogram.intervals = 10;
    histogram.Prepare();
    const std::optional<HypothesisTest> ten =
        TestHypothesis(histogram, DLaw{lkExponential, 1.0f, 0.0f});
    ASSERT_TRUE(ten.has_value());
    EXPECT_TRUE(ten->verdict.reason.empty());
    EXPECT_EQ(VerdictMessage(ten->verdict), ten->verdict.text);
}

class HypothesisTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        histogram.intervals = 10;
        histogram.lower = 0.0f;
        histogram.upper = 10.0f;
        histogram.Prepare();
        for (int i = 0; i < 10; ++i) {
            // Interval i receives i % 4 + 1 values at its midpoint, 23 in all, so no value sits on
            // a border where rounding could move it.
            for (int j = 0; j <= i % 4; ++j) {
                histogram.AddValue(static_cast<float>(i) + 0.5f);
            }
        }
    }

    CFDistribution histogram;
};

TEST_F(HypothesisTestFixture, UsesTheHistogramsStatisticAndTheLawsDegrees) {
    const DLaw normal{lkNormal, 5.0f, 2.0f};
    const std::optional<HypothesisTest> test = TestHypothesis(histogram, normal);
    ASSERT_TRUE(test.has_value());
    std::vector<float> expected(10, 0.0f);
    // ChiSquare writes one expectation per interval, so the buffer needs 10 floats. Exact equality
    // holds because TestHypothesis must report this same computation.
    EXPECT_EQ(test->chiSquare, histogram.ChiSquare(normal, expected.data()));
    EXPECT_EQ(test->expected, expected);
    // 10 intervals - 1 - 2 parameters = 7; the exponential law below has one parameter and keeps
    // 8.
    EXPECT_EQ(test->degreesOfFreedom, 7);
    EXPECT_EQ(test->verdict.critical, 14.1f);
    EXPECT_EQ(test->verdict.accepted, test->chiSquare <= 14.1f);

    const std::optional<HypothesisTest> exponential =
        TestHypothesis(histogram, DLaw{lkExponential, 0.2f, 0.0f});
    ASSERT_TRUE(exponential.has_value());
    EXPECT_EQ(exponential->degreesOfFreedom, 8);
    EXPECT_EQ(exponential->verdict.critical, 15.5f);
}

TEST_F(HypothesisTestFixture, InvalidLawIsRefused) {
    EXPECT_FALSE(TestHypothesis(histogram, DLaw{lkExponential, 0.0f, 0.0f}).has_value());
    EXPECT_FALSE(TestHypothesis(histogram, DLaw{lkUniform, 3.0f, 3.0f}).has_value());
}

TEST(HypothesisTestEmpty, EmptyHistogramReportsZero) {
    CFDistribution histogram;
    histogram.intervals = 3;
    histogram.Prepare();
    // Three intervals leave a normal law 0 degrees, hence a text without a critical value. Having
    // no data gives a statistic of 0, not a refusal.
    const std::optional<HypothesisTest> test = TestHypothesis(histogram, DLaw{lkNormal, 1, 1});
    ASSERT_TRUE(test.has_value());
    EXPECT_EQ(test->chiSquare, 0.0f);
    EXPECT_EQ(test->verdict.text, "Наблюдаемое значение хи-квадрат - 0");
}

} // namespace
