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
    std::string text;              // the text the Distributions page shows
};

ChiSquareVerdict MakeChiSquareVerdict(float chiSquare, int df);

struct HypothesisTest {
    float chiSquare = 0.0f;
    int degreesOfFreedom = 0;
    std::vector<float> expected; // expected frequency of every interval
    ChiSquareVerdict verdict;
};

// The goodness-of-fit test of the histogram against the law; none for a law that LawIsValid
// refuses, in which case nothing is computed.
std::optional<HypothesisTest> TestHypothesis(const CDistribution& histogram, const DLaw& law);
