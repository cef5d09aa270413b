/*
 * Tests a histogram against a law with chi-square and words the outcome. TestHypothesis refuses an
 * invalid law, takes the statistic from the histogram, derives the degrees of freedom, and then
 * builds the verdict and, where there can be none, the reason. VerdictMessage joins the two texts.
 */
#include "analysis/hypothesis.h"

#include "analysis/application_data.h"
#include "stat/statistics.h"

ChiSquareVerdict MakeChiSquareVerdict(float chiSquare, int df) {
    ChiSquareVerdict verdict;
    verdict.critical = CriticalValue05(df);
    verdict.text = "Наблюдаемое значение хи-квадрат - " + FormatValue(chiSquare);
    // Without a critical value accepted stays false and the text holds just the observed value.
    if (verdict.critical) {
        verdict.accepted = chiSquare <= *verdict.critical;
        verdict.text += "\nКритическое значение хи-квадрат - " + FormatValue(*verdict.critical);
        verdict.text += verdict.accepted ? "\nГипотезу можно принять с уровнем значимости 0,05."
                                         : "\nГипотеза неверна с уровнем значимости 0,05.";
    }
    return verdict;
}

std::string NoVerdictReason(int df, int intervals) {
    // These bounds must match the range of CriticalValue05, or a test could end with neither a
    // verdict nor a reason.
    constexpr int kFewest = 1;
    constexpr int kMost = 30;
    if (df >= kFewest && df <= kMost) {
        return {};
    }
    // The law's parameters take the same number of degrees of freedom whatever the intervals.
    const int taken = intervals - df;
    // With 40 intervals and df 37 the law takes 3, so at most 33 intervals are allowed; with 3
    // intervals and df 0 at least 4 are needed.
    const bool tooMany = df > kMost;
    return "Гипотеза не проверена: число степеней свободы - " + std::to_string(df) +
           ", а критические значения хи-квадрат известны только для " + std::to_string(kFewest) +
           " - " + std::to_string(kMost) + ".\nЧисло интервалов гистограммы - " +
           std::to_string(intervals) + ", а для этого закона нужно " +
           (tooMany ? "не больше " + std::to_string(taken + kMost)
                    : "не меньше " + std::to_string(taken + kFewest)) +
           ".";
}

std::string VerdictMessage(const ChiSquareVerdict& verdict) {
    return verdict.reason.empty() ? verdict.text : verdict.text + "\n" + verdict.reason;
}

std::optional<HypothesisTest> TestHypothesis(const CDistribution& histogram, const DLaw& law) {
    if (!LawIsValid(law)) {
        return std::nullopt;
    }
    HypothesisTest test;
    // Sized before the call because ChiSquare gets a bare pointer to it; with no intervals that
    // pointer is null.
    test.expected.assign(histogram.intervals, 0.0f);
    test.chiSquare =
        histogram.ChiSquare(law, test.expected.empty() ? nullptr : test.expected.data());
    test.degreesOfFreedom = ChiSquareDegreesOfFreedom(law.kind, histogram.intervals);
    test.verdict = MakeChiSquareVerdict(test.chiSquare, test.degreesOfFreedom);
    test.verdict.reason = NoVerdictReason(test.degreesOfFreedom, histogram.intervals);
    return test;
}
