/*
 * Checks the fitting of four laws to a sample, from the distribution functions and test statistics
 * up to the ranked result. FitLaws estimates parameters, measures each fitted law by the
 * Kolmogorov–Smirnov distance and a grouped chi-square, and lists fitted laws by growing distance
 * with refused ones after them. The lower-level tests use worked examples and values computable by
 * hand, so a failure there points to a formula, while the drawn samples test the whole path. The
 * random source and the decimal separator are shared settings that tests set before relying on
 * them.
 */
#include "analysis/law_fit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <boost/math/distributions/poisson.hpp>

#include <gtest/gtest.h>

#include "stat/statistics.h"

namespace {

// One-parameter kinds leave p2 at 0. The drawn-sample test relies on this: with a zero tolerance
// it requires the fitted p2 to be 0 as well.
DLaw Law(uint8_t kind, float p1, float p2 = 0.0f) {
    DLaw law;
    law.kind = kind;
    law.p1 = p1;
    law.p2 = p2;
    return law;
}

// Returns a reference into the given fit, so the fit must be a named object that outlives the
// result. A missing kind records a failure and falls back to the first law, which lets the test go
// on but needs a list that is not empty.
const LawFitResult& Of(const SampleFit& fit, uint8_t kind) {
    for (const LawFitResult& r : fit.laws) {
        if (r.kind == kind) {
            return r;
        }
    }
    ADD_FAILURE() << "no law of kind " << int(kind);
    return fit.laws.front();
}

// Takes its argument by value, so a constant parameter table keeps its own order while the caller
// gets an ascending copy.
std::vector<double> Sorted(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// Banks, Carson, Nelson, Nicol, "Discrete-Event System Simulation" (Prentice Hall), chapter
// "Input Modeling", the chi-square test of the Poisson assumption for the vehicles arriving at an
// intersection in 100 five-minute periods (mean 3.64): the cells 0–1 and 7–11 are joined for an
// expectation of at least 5, leaving 7 cells, 7 − 1 − 1 = 5 degrees of freedom, χ² = 27.68
// against the critical value 11.1 at the level 0.05: the assumption is rejected.
const std::vector<double> kArrivals = {12, 10, 19, 17, 10, 8, 7, 5, 5, 3, 3, 1};

TEST(ChiSquareWorkedExample, BooksExpectationsGiveItsStatistic) {
    const std::vector<double> printed = {2.6, 9.6, 17.4, 21.1, 19.2, 14.0,
                                         8.5, 4.4, 2.0,  0.8,  0.3,  0.1};
    // Cells are joined from the left until at least 5 is expected: 2.6 + 9.6 = 12.2 against 22
    // observed, then five cells standing alone. 4.4 + 2.0 = 6.4 closes the seventh group, and the
    // remaining 0.8 + 0.3 + 0.1 joins it, giving 7.6 against 17 observed. These two end groups
    // contribute about 7.87 and 11.63 of the 27.68.
    const ChiSquareGroups grouped = GroupedChiSquare(kArrivals, printed);
    EXPECT_EQ(grouped.groups, 7);
    // The book adds the seven terms rounded to two decimals.
    EXPECT_NEAR(grouped.statistic, 27.68, 0.01);
    // One degree is lost to the fixed total and one to the mean estimated from the data.
    EXPECT_LT(ChiSquarePValue(grouped.statistic, grouped.groups - 1 - 1), 0.05);
    // The book's critical value 11.1 lies at the level 0.05 of Boost's distribution, as the
    // program's own table has it.
    EXPECT_LT(ChiSquarePValue(11.1, 5), 0.05);
    // With the check above, this brackets the 5 % point between 11.0 and 11.1, so the rounded
    // table entry and the continuous distribution agree on which side a statistic falls.
    EXPECT_GT(ChiSquarePValue(11.0, 5), 0.05);
    EXPECT_EQ(CriticalValue05(5), 11.1f);
}

TEST(ChiSquareWorkedExample, ExactPoissonExpectationsJoinTheSameCells) {
    const boost::math::poisson_distribution<double> poisson(3.64);
    std::vector<double> expected;
    // What is left after P(0) to P(10) becomes the last cell, so the expectations add up to 100
    // like the observed counts. Using P(11) alone would drop the tail and leave the two totals
    // unequal.
    double rest = 1.0;
    for (int i = 0; i < 11; ++i) {
        const double p = boost::math::pdf(poisson, i);
        expected.push_back(100.0 * p);
        rest -= p;
    }
    expected.push_back(100.0 * rest); // the last cell: 11 and more
    const ChiSquareGroups grouped = GroupedChiSquare(kArrivals, expected);
    EXPECT_EQ(grouped.groups, 7);
    // The book rounds the expectations to one decimal.
    EXPECT_NEAR(grouped.statistic, 27.68, 0.3);
}

TEST(ChiSquareGrouping, JoinsFromTheLeftAndTheRemainderJoinsTheLastGroup) {
    // 3 + 3 → 6; 5; 4 + 2 → 6; the remainder 1 joins the last group.
    const ChiSquareGroups g = GroupedChiSquare({2, 4, 5, 6, 1, 3}, {3, 3, 5, 4, 2, 1});
    EXPECT_EQ(g.groups, 3);
    // The last group has 6 + 1 + 3 = 10 observed against 4 + 2 + 1 = 7 expected, hence 3² / 7. The
    // first two groups match exactly, 2 + 4 against 3 + 3 and 5 against 5, and add nothing.
    EXPECT_DOUBLE_EQ(g.statistic, 0.0 / 6.0 + 0.0 / 5.0 + 9.0 / 7.0);
    // Less than 5 expected in all: one group, no test possible.
    EXPECT_EQ(GroupedChiSquare({1, 2}, {2, 1}).groups, 1);
}

// Banks, Carson, Nelson, Nicol, "Discrete-Event System Simulation", chapter "Random-Number
// Generation", the Kolmogorov–Smirnov test of the five numbers 0.44, 0.81, 0.14, 0.05, 0.93 for
// uniformity on [0, 1]: D+ = 0.26, D− = 0.21, D = 0.26, below the critical value 0.565 for
// N = 5 at the level 0.05: uniformity is not rejected.
TEST(KolmogorovSmirnovWorkedExample, FiveNumbersAgainstTheUniformLaw) {
    const std::vector<double> values = Sorted({0.44, 0.81, 0.14, 0.05, 0.93});
    // The largest gap is at the second sorted value: 2/5 - 0.14 = 0.26. On the other side the
    // fourth value gives 0.81 - 3/5 = 0.21. Both need the values in ascending order, since a
    // value's position stands for the empirical distribution.
    const KolmogorovSmirnovResult r = KolmogorovSmirnovTest(values, Law(lkUniform, 0.0f, 1.0f));
    EXPECT_NEAR(r.statistic, 0.26, 1e-9);
    EXPECT_GT(r.pValue, 0.05);
    // The book's table gives 1.36 / √N as the critical value of large N at 0.05.
    EXPECT_NEAR(r.pValue, 0.888, 0.001);
}

TEST(KolmogorovSmirnovWorkedExample, LargeSampleCriticalValueOfTheTable) {
    // n values at the quantiles (i − 0.5) / n, shifted so that D is 1.36 / √n exactly.
    const size_t n = 400;
    const double d = 1.36 / std::sqrt(double(n));
    std::vector<double> values;
    for (size_t i = 0; i < n; ++i) {
        // The sum reduces to i / n + d, so each uncapped value lies exactly d = 0.068 above the
        // empirical step before it. The cap at 1 keeps the top values inside the law's range;
        // their gap 1 - i / n is then smaller than d, so the maximum does not change.
        values.push_back(std::min(1.0, (double(i) + 0.5) / double(n) + d - 0.5 / double(n)));
    }
    const KolmogorovSmirnovResult r = KolmogorovSmirnovTest(values, Law(lkUniform, 0.0f, 1.0f));
    EXPECT_NEAR(r.statistic, d, 1e-12);
    EXPECT_NEAR(r.pValue, 0.05, 0.002);
}

TEST(KolmogorovSmirnov, ALawWithAJumpIsComparedOnBothSides) {
    // At 2 the law jumps from 0 to 1 while the sample steps from 1/3 to 2/3. Left limit against
    // left limit and value against value both differ by 1/3. Comparing the sample's 1/3 before the
    // step with the law's 1 after its jump would wrongly give 2/3.
    const KolmogorovSmirnovResult r =
        KolmogorovSmirnovTest({1.0, 2.0, 3.0}, Law(lkDeterministic, 2.0f));
    EXPECT_NEAR(r.statistic, 1.0 / 3.0, 1e-15);
    // The sample's single step coincides with the law's jump, so the distance is 0 on both sides.
    // Without the left limit this perfect fit would score the worst distance, 1.
    const KolmogorovSmirnovResult same =
        KolmogorovSmirnovTest({2.0, 2.0, 2.0}, Law(lkDeterministic, 2.0f));
    EXPECT_EQ(same.statistic, 0.0);
    EXPECT_EQ(same.pValue, 1.0);
}

TEST(LawFunctions, CdfAndDensityOfEveryKind) {
    const DLaw uniform = Law(lkUniform, 1.0f, 3.0f);
    EXPECT_EQ(LawCdf(uniform, 0.0), 0.0);
    EXPECT_EQ(LawCdf(uniform, 2.0), 0.5);
    EXPECT_EQ(LawCdf(uniform, 5.0), 1.0);
    EXPECT_EQ(LawDensity(uniform, 2.0), 0.5);
    EXPECT_EQ(LawDensity(uniform, 4.0), 0.0);
    const DLaw exponential = Law(lkExponential, 0.5f);
    EXPECT_EQ(LawCdf(exponential, -1.0), 0.0);
    EXPECT_NEAR(LawCdf(exponential, 2.0), 1.0 - std::exp(-1.0), 1e-15);
    EXPECT_NEAR(LawDensity(exponential, 2.0), 0.5 * std::exp(-1.0), 1e-15);
    const DLaw normal = Law(lkNormal, 10.0f, 2.0f);
    EXPECT_NEAR(LawCdf(normal, 10.0), 0.5, 1e-15);
    // One standard deviation above the mean, 10 + 2; this fails if p2 is taken as a variance.
    EXPECT_NEAR(LawCdf(normal, 12.0), 0.841344746068543, 1e-12);
    EXPECT_NEAR(LawDensity(normal, 10.0), 1.0 / (2.0 * std::sqrt(2.0 * M_PI)), 1e-15);
    const DLaw constant = Law(lkDeterministic, 4.0f);
    EXPECT_EQ(LawCdf(constant, 4.0), 1.0);
    // LawCdfBelow is the limit from the left, P(X < x). It differs from LawCdf just at a jump,
    // which is what the Kolmogorov–Smirnov test needs for a constant.
    EXPECT_EQ(LawCdfBelow(constant, 4.0), 0.0);
    // A point mass has no finite density, so 0 is returned even at the constant itself.
    EXPECT_EQ(LawDensity(constant, 4.0), 0.0);
}

// The expected counts are log2(n) rounded up, plus 1, and at least 5. For 17 values log2 is 4.09,
// giving 5 + 1 = 6, while 16 gives exactly 4 + 1 = 5. The exact powers 16 and 2^40 would gain an
// interval if the logarithm came out slightly high.
TEST(FitIntervals, SturgesRule) {
    struct Case {
        uint64_t n;
        int k;
    };
    for (const Case c : std::vector<Case>{{1, 5},
                                          {10, 5},
                                          {16, 5},
                                          {17, 6},
                                          {100, 8},
                                          {1000, 11},
                                          {10'000'000, 25},
                                          {uint64_t(1) << 40, 41}}) {
        EXPECT_EQ(SturgesIntervals(c.n), c.k) << c.n;
    }
}

TEST(FitIntervals, HistogramIntervalsEndAtTheExtremes) {
    const std::vector<double> values = {0.0, 0.5, 1.0, 1.0, 2.5, 3.9, 4.0};
    // Width is (4 - 0) / 4 = 1. Intervals are closed on the left, so both values of 1.0 count in
    // the second one; the maximum would fall past the end and is kept in the last.
    const FitHistogram h = MakeFitHistogram(values, 4);
    EXPECT_EQ(h.lower, 0.0);
    EXPECT_EQ(h.width, 1.0);
    EXPECT_EQ(h.counts, (std::vector<uint64_t>{2, 2, 1, 2})); // the last interval takes 4
    // Equal values have no range to divide, so the requested 10 intervals collapse into one of
    // width 0 that holds the whole sample.
    const FitHistogram flat = MakeFitHistogram({3.0, 3.0}, 10);
    EXPECT_EQ(flat.width, 0.0);
    EXPECT_EQ(flat.counts, (std::vector<uint64_t>{2}));
}

struct DrawnCase {
    const char* name;
    DLaw law;
    double p1Tolerance; // relative
    double p2Tolerance;
};

class DrawnSampleTest : public ::testing::TestWithParam<DrawnCase> {};

// Values drawn by the program's own laws from a stream of its random source: the law they were
// drawn from must come first, with parameters near the drawn ones and a test that does not
// reject it.
TEST_P(DrawnSampleTest, TheDrawnLawComesFirst) {
    const DrawnCase& c = GetParam();
    // A fixed stream makes the draws repeatable, so the p-value thresholds below cannot fail by
    // chance from run to run.
    SetRandomStream(7, uint64_t(1) << 20);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) {
        values.push_back(SampleLaw(c.law));
    }
    std::sort(values.begin(), values.end());
    const SampleFit fit = FitLaws(values, SturgesIntervals(values.size()));
    // Restored before the first ASSERT, because a failed ASSERT leaves the function at once and
    // would otherwise leave this stream set for later tests.
    ResetRandomSource();

    ASSERT_EQ(fit.laws.size(), 4u);
    const LawFitResult& best = fit.laws.front();
    EXPECT_EQ(best.kind, c.law.kind);
    ASSERT_TRUE(best.fitted) << best.reason;
    // The tolerance scales with the parameter above 1 and is absolute below it: a mean of 10 at
    // 0.02 allows ±0.2, a rate of 0.5 at 0.05 allows ±0.05.
    EXPECT_NEAR(best.law.p1, c.law.p1, c.p1Tolerance * std::max(1.0f, c.law.p1));
    EXPECT_NEAR(best.law.p2, c.law.p2, c.p2Tolerance * std::max(1.0f, c.law.p2));
    EXPECT_GT(best.kolmogorovSmirnov.pValue, 0.01);
    // A constant puts its whole expectation into one interval, which leaves the chi-square test no
    // degrees of freedom.
    if (c.law.kind != lkDeterministic) {
        ASSERT_TRUE(best.hasChiSquare) << best.chiSquareReason;
        EXPECT_GT(best.chiSquarePValue, 0.01);
        // Degrees come from the groups left after joining, not from the number of histogram
        // intervals.
        EXPECT_EQ(best.degreesOfFreedom, ChiSquareDegreesOfFreedom(best.kind, best.groups));
    }
    // The others are worse by the order's own measure, and clearly so.
    for (size_t i = 1; i < fit.laws.size(); ++i) {
        // Refused laws have no meaningful distance, so they are left out of the comparison; a
        // constant sample, for example, has no uniform or normal fit.
        if (fit.laws[i].fitted) {
            EXPECT_GT(fit.laws[i].kolmogorovSmirnov.statistic,
                      best.kolmogorovSmirnov.statistic + 0.02)
                << LawKindName(fit.laws[i].kind);
            EXPECT_LE(fit.laws[i - 1].kolmogorovSmirnov.statistic,
                      fit.laws[i].kolmogorovSmirnov.statistic);
        }
    }
}

// The lambda makes each case's name part of the test name, so names must be unique and use just
// letters, digits or underscores. A zero p2 tolerance marks the laws without a second parameter.
INSTANTIATE_TEST_SUITE_P(
    Laws, DrawnSampleTest,
    ::testing::Values(DrawnCase{"Deterministic", Law(lkDeterministic, 3.0f), 0.0, 0.0},
                      DrawnCase{"Uniform", Law(lkUniform, 2.0f, 5.0f), 0.01, 0.01},
                      DrawnCase{"Exponential", Law(lkExponential, 0.5f), 0.05, 0.0},
                      DrawnCase{"Normal", Law(lkNormal, 10.0f, 2.0f), 0.02, 0.05},
                      // Little spread: the normal law against a narrow uniform one.
                      DrawnCase{"NarrowNormal", Law(lkNormal, 5.0f, 0.5f), 0.02, 0.05},
                      // Much spread: the exponential law against a wide normal one.
                      DrawnCase{"SlowExponential", Law(lkExponential, 0.01f), 0.05, 0.0}),
    [](const ::testing::TestParamInfo<DrawnCase>& info) { return std::string(info.param.name); });

TEST(FitMethods, ClosedFormsOfMaximumLikelihoodAndTheMean) {
    const std::vector<double> values = {1.0, 2.0, 2.0, 3.0, 7.0};
    const SampleFit fit = FitLaws(values, 5);
    EXPECT_EQ(fit.summary.count, 5u);
    EXPECT_DOUBLE_EQ(fit.summary.mean, 3.0);
    // The squared deviations from 3 are 4 + 1 + 1 + 0 + 16 = 22. The summary divides by n - 1 = 4,
    // unlike the maximum-likelihood σ of the normal law further down, which divides by n = 5; the
    // two must not be swapped.
    EXPECT_DOUBLE_EQ(fit.summary.sd, std::sqrt(22.0 / 4.0));
    EXPECT_DOUBLE_EQ(fit.variation, std::sqrt(22.0 / 4.0) / 3.0);
    EXPECT_EQ(fit.summary.min, 1.0);
    EXPECT_EQ(fit.summary.max, 7.0);

    const LawFitResult& constant = Of(fit, lkDeterministic);
    EXPECT_EQ(constant.method, FitMethod::Moments);
    EXPECT_EQ(constant.law.p1, 3.0f);
    const LawFitResult& uniform = Of(fit, lkUniform);
    EXPECT_EQ(uniform.method, FitMethod::MaximumLikelihood);
    EXPECT_EQ(uniform.law.p1, 1.0f);
    EXPECT_EQ(uniform.law.p2, 7.0f);
    const LawFitResult& exponential = Of(fit, lkExponential);
    EXPECT_EQ(exponential.method, FitMethod::MaximumLikelihood);
    // The estimate is formed in double and narrowed once, so exact comparison works if the
    // expected value is built the same way.
    EXPECT_EQ(exponential.law.p1, float(1.0 / 3.0));
    const LawFitResult& normal = Of(fit, lkNormal);
    EXPECT_EQ(normal.method, FitMethod::MaximumLikelihood);
    EXPECT_EQ(normal.law.p1, 3.0f);
    EXPECT_EQ(normal.law.p2, float(std::sqrt(22.0 / 5.0))); // the divisor n
    for (const LawFitResult& r : fit.laws) {
        EXPECT_EQ(r.law.kind, r.kind);
        EXPECT_TRUE(LawIsValid(r.law));
    }
}

// The two vectors run in parallel: reasons[i] belongs to refused[i]. Their order matters too,
// since refused laws are expected in the sequence constant, uniform, exponential, normal.
struct RefusedCase {
    const char* name;
    std::vector<double> values;
    std::vector<uint8_t> refused; // kinds listed with a reason
    std::vector<std::string> reasons;
};

class RefusedLawTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLawTest, ListedLastWithTheReason) {
    const RefusedCase& c = GetParam();
    const SampleFit fit = FitLaws(Sorted(c.values), 5);
    ASSERT_EQ(fit.laws.size(), 4u);
    // Index of the first refused law: fitted laws fill the places before it, and refused ones run
    // from there to the end. With a negative mean no law is fitted and it is 0.
    const size_t fitted = 4 - c.refused.size();
    for (size_t i = 0; i < fit.laws.size(); ++i) {
        EXPECT_EQ(fit.laws[i].fitted, i < fitted) << LawKindName(fit.laws[i].kind);
    }
    for (size_t i = 0; i < c.refused.size(); ++i) {
        const LawFitResult& r = fit.laws[fitted + i];
        EXPECT_EQ(r.kind, c.refused[i]);
        EXPECT_EQ(r.reason, c.reasons[i]);
    }
}

// Laws not listed in a case must still be fitted. With -1, 2, 3, 4 the mean is 2, so the constant
// and the normal law remain. Around 1e39 a mean exceeds the largest float, about 3.4e38, but the
// exponential law survives because its rate, 1 / 1.5e39, is tiny and still not zero as a float.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedLawTest,
    ::testing::Values(
        RefusedCase{"NegativeValues",
                    {-1.0, 2.0, 3.0, 4.0},
                    {lkUniform, lkExponential},
                    {"есть отрицательные значения, а левая граница a не может быть меньше 0",
                     "есть отрицательные значения, а показательный закон даёт только "
                     "положительные"}},
        RefusedCase{"NegativeMean",
                    {-5.0, -2.0, 1.0},
                    {lkDeterministic, lkUniform, lkExponential, lkNormal},
                    {"среднее отрицательно, а значение константы не может быть меньше 0",
                     "есть отрицательные значения, а левая граница a не может быть меньше 0",
                     "есть отрицательные значения, а показательный закон даёт только "
                     "положительные",
                     "среднее отрицательно, а математическое ожидание a не может быть меньше 0"}},
        RefusedCase{"OneValue",
                    {2.0},
                    {lkUniform, lkNormal},
                    {"мало значений: для двух параметров нужно не меньше двух",
                     "мало значений: для двух параметров нужно не меньше двух"}},
        RefusedCase{"AllEqual",
                    {4.0, 4.0, 4.0},
                    {lkUniform, lkNormal},
                    {"разброс значений меньше 0.00001: границы a и b совпадают",
                     "разброс значений слишком мал: σ меньше 0.00001"}},
        RefusedCase{"AllZero",
                    {0.0, 0.0},
                    {lkUniform, lkExponential, lkNormal},
                    {"разброс значений меньше 0.00001: границы a и b совпадают",
                     "все значения равны 0, а интенсивность 1 / среднее должна быть конечной",
                     "разброс значений слишком мал: σ меньше 0.00001"}},
        RefusedCase{"BeyondTheModelsFloats",
                    {1e39, 2e39},
                    {lkDeterministic, lkUniform, lkNormal},
                    {"среднее больше чисел, которые хранит модель",
                     "значения больше чисел, которые хранит модель",
                     "значения больше чисел, которые хранит модель"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(FitNotes, ANormalLawWithMassBelowZeroIsNoted) {
    const SampleFit fit = FitLaws({0.1, 0.5, 1.0, 1.5, 2.0, 3.0}, 5);
    const LawFitResult& normal = Of(fit, lkNormal);
    ASSERT_TRUE(normal.fitted);
    // rfind with position 0 tests for a prefix, so the wording is pinned and the probability after
    // it is not. Here the mean is 1.35 and σ about 0.96, which puts roughly 8 % of the law below
    // zero.
    EXPECT_EQ(normal.note.rfind("Программа заменяет отрицательные значения этого закона нулём; "
                                "здесь P(X < 0) = ",
                                0),
              0u);
    const SampleFit far = FitLaws({10.0, 10.5, 11.0, 9.5, 9.0}, 5);
    // Mean 10 and σ about 0.71 put zero some 14 standard deviations away, so the mass below it is
    // negligible and no note appears.
    EXPECT_TRUE(Of(far, lkNormal).note.empty());
}

TEST(FitChiSquare, TooFewIntervalsLeaveNoDegreeOfFreedom) {
    // A constant: its whole expectation lies in one interval, and the joined groups are one.
    const SampleFit fit = FitLaws({1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}, 8);
    const LawFitResult& constant = Of(fit, lkDeterministic);
    EXPECT_FALSE(constant.hasChiSquare);
    EXPECT_EQ(constant.groups, 1);
    EXPECT_EQ(constant.chiSquareReason,
              "после объединения интервалов, где ожидается меньше 5 значений, их осталось 1: "
              "для критерия хи-квадрат нет степеней свободы");
}

TEST(FitChiSquare, RetestKeepsTheLawsAndTheirOrder) {
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) {
        // Evenly spaced probabilities replace random draws, so the sample follows the law of rate
        // 1 closely and repeats exactly. The values fall as i grows, hence the sort.
        values.push_back(-std::log((double(i) + 0.5) / 1000.0)); // exponential quantiles
    }
    std::sort(values.begin(), values.end());
    SampleFit fit = FitLaws(values, 10);
    const SampleFit fresh20 = FitLaws(values, 20);
    // Saved beforehand because RetestChiSquare changes the fit in place.
    std::vector<uint8_t> order;
    for (const LawFitResult& r : fit.laws) {
        order.push_back(r.kind);
    }
    RetestChiSquare(fit, values, 20);
    EXPECT_EQ(fit.intervals, 20);
    EXPECT_EQ(fit.histogram.counts.size(), 20u);
    for (size_t i = 0; i < fit.laws.size(); ++i) {
        EXPECT_EQ(fit.laws[i].kind, order[i]);
        // Comparing by position works because the order rests on the Kolmogorov–Smirnov distance,
        // which does not depend on the intervals. A retest must then give the same figures as a
        // new fit with 20 intervals.
        EXPECT_EQ(fit.laws[i].chiSquare, fresh20.laws[i].chiSquare);
        EXPECT_EQ(fit.laws[i].degreesOfFreedom, fresh20.laws[i].degreesOfFreedom);
    }
    EXPECT_EQ(fit.laws.front().kind, lkExponential);
}

TEST(FitLaws, StopsWhenAsked) {
    int asked = 0;
    // The callback answers true twice and false the third time. The two laws finished by then are
    // kept, so a caller that stops the fit gets a shorter list and must not count on four entries.
    const SampleFit fit = FitLaws({1.0, 2.0, 3.0}, 5, [&asked] { return ++asked <= 2; });
    EXPECT_EQ(fit.laws.size(), 2u);
}

TEST(FitTexts, NamesAndParameters) {
    // The separator is a shared setting that the number texts depend on, so it is set here instead
    // of relying on what an earlier test or the default left.
    SetDecimalSeparator('.');
    EXPECT_EQ(LawParametersText(Law(lkDeterministic, 2.5f)), "c = 2.5");
    EXPECT_EQ(LawParametersText(Law(lkUniform, 1.0f, 4.0f)), "a = 1, b = 4");
    EXPECT_EQ(LawParametersText(Law(lkExponential, 0.123456f)), "λ = 0.123");
    EXPECT_EQ(LawParametersText(Law(lkNormal, 10.0f, 2.0f)), "a = 10, σ = 2");
    EXPECT_EQ(LawKindName(lkExponential), "Показательный");
    EXPECT_EQ(FitMethodName(FitMethod::Moments), "моментов");
    EXPECT_EQ(FitMethodName(FitMethod::MaximumLikelihood), "максимального правдоподобия");
}

} // namespace
