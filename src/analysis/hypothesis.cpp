/*
 * Tests a histogram against a law: a valid law gives a chi-square value and the expected
 * frequencies, and the value is then compared with the 0.05 critical value for its degrees of
 * freedom.
 */
#include "analysis/hypothesis.h"

#include "analysis/application_data.h"
#include "stat/statistics.h"

ChiSquareVerdict MakeChiSquareVerdict(float chiSquare, int df) {
    ChiSquareVerdict verdict;
    verdict.critical = CriticalValue05(df);
    verdict.text = "Наблюдаемое значение хи-квадрат - " + FormatValue(chiSquare);
    // Without a critical value the text holds the observed value alone and accepted stays false.
    if (verdict.critical) {
        verdict.accepted = chiSquare <= *verdict.critical;
        verdict.text += "\nКритическое значение хи-квадрат - " + FormatValue(*verdict.critical);
        verdict.text += verdict.accepted ? "\nГипотезу можно принять с уровнем значимости 0,05."
                                         : "\nГипотеза неверна с уровнем значимости 0,05.";
    }
    return verdict;
}

std::optional<HypothesisTest> TestHypothesis(const CDistribution& histogram, const DLaw& law) {
    if (!LawIsValid(law)) {
        return std::nullopt;
    }
    HypothesisTest test;
    test.expected.assign(histogram.intervals, 0.0f);
    // A histogram with no intervals has no buffer to fill, so null is passed.
    test.chiSquare =
        histogram.ChiSquare(law, test.expected.empty() ? nullptr : test.expected.data());
    test.degreesOfFreedom = ChiSquareDegreesOfFreedom(law.kind, histogram.intervals);
    test.verdict = MakeChiSquareVerdict(test.chiSquare, test.degreesOfFreedom);
    return test;
}
