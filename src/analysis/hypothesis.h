// The goodness-of-fit test of a histogram against a law, with the verdict the Distributions page
// shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stat/random_stat.h"

// The outcome of the test for an observed value and its degrees of freedom.
struct ChiSquareVerdict {
    std::optional<float> critical; // none when df is outside 1..30: no verdict then
    bool accepted = false;         // chi2 <= critical; meaningful only with a critical value
    std::string text;              // the observed value and, with a critical value, the verdict
    std::string reason;            // without a verdict, why; filled by TestHypothesis
};

ChiSquareVerdict MakeChiSquareVerdict(float chiSquare, int df);
// Why a histogram of this many intervals tested with df degrees of freedom gets no verdict, and
// how many intervals would give one; empty when df has a critical value.
std::string NoVerdictReason(int df, int intervals);
// What the Distributions page shows: the text, then the reason when there is one.
std::string VerdictMessage(const ChiSquareVerdict& verdict);

struct HypothesisTest {
    float chiSquare = 0.0f;
    int degreesOfFreedom = 0;
    std::vector<float> expected; // expected frequency of every interval
    ChiSquareVerdict verdict;
};

// The goodness-of-fit test of the histogram against the law; none for a law that LawIsValid
// refuses, in which case nothing is computed.
std::optional<HypothesisTest> TestHypothesis(const CDistribution& histogram, const DLaw& law);
