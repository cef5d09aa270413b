// Fitting the program's distribution laws to measured values (sample_data.h), with two tests of
// fit: Pearson's chi-square on the histogram's intervals and Kolmogorov–Smirnov on the values.
// Distributions and p-values come from Boost.Math.
//
// Per law: the deterministic law takes the mean (the method of moments: a constant has a
// likelihood only when all values are equal); the uniform law the smallest and the largest value,
// the exponential law λ = 1 / mean and the normal law the mean and the root of the mean squared
// deviation (divisor n): the closed forms of maximum likelihood.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/replication_stats.h"
#include "stat/random_stat.h"

// The user's range of the interval count; the default comes from SturgesIntervals.
inline constexpr int kMinFitIntervals = 2;
inline constexpr int kMaxFitIntervals = 200;
// Neighbouring intervals are joined until each expects at least this many values.
inline constexpr double kMinExpectedCount = 5.0;

// Sturges' rule 1 + ⌈log2 n⌉, at least 5 and at most kMaxFitIntervals.
int SturgesIntervals(uint64_t count);

// Equal intervals from the smallest to the largest value, the last one closed; one interval of
// width 0 when all values are equal.
struct FitHistogram {
    double lower = 0.0;
    double width = 0.0;
    std::vector<uint64_t> counts;
    double Edge(size_t i) const { return lower + double(i) * width; }
};
FitHistogram MakeFitHistogram(const std::vector<double>& sorted, int intervals);

// Pearson's statistic of observed against expected counts (the same number of intervals, at
// least one), after neighbouring intervals are joined from the left until each group expects at
// least minExpected values; a short remainder joins the last group.
struct ChiSquareGroups {
    double statistic = 0.0;
    int groups = 0;
};
ChiSquareGroups GroupedChiSquare(const std::vector<double>& observed,
                                 const std::vector<double>& expected,
                                 double minExpected = kMinExpectedCount);
// P(X ≥ statistic) for the chi-square distribution with df ≥ 1 degrees of freedom.
double ChiSquarePValue(double statistic, int df);

struct KolmogorovSmirnovResult {
    double statistic = 0.0; // sup |F_n(x) − F(x)|
    double pValue = 1.0;    // of Kolmogorov's limiting distribution of √n D
};
// The test of the sorted values (at least one) against the law; a law with a jump (the
// deterministic one) is compared on both sides of it.
KolmogorovSmirnovResult KolmogorovSmirnovTest(const std::vector<double>& sorted, const DLaw& law);

// P(X ≤ x), P(X < x) and the density of the law as a textbook law of its parameters (the
// program's own draws of a normal law put what falls below 0 at 0; the fit does not). The
// density of the deterministic law is 0 everywhere.
double LawCdf(const DLaw& law, double x);
double LawCdfBelow(const DLaw& law, double x);
double LawDensity(const DLaw& law, double x);

enum class FitMethod : uint8_t { MaximumLikelihood, Moments };

struct LawFitResult {
    uint8_t kind = lkDeterministic;
    bool fitted = false;
    std::string reason; // why the law cannot be fitted to these values, when not fitted
    DLaw law;           // the parameters as the dialog stores them (floats)
    FitMethod method = FitMethod::MaximumLikelihood;
    // Chi-square: none when the joined intervals leave no degree of freedom (chiSquareReason).
    bool hasChiSquare = false;
    double chiSquare = 0.0;
    int degreesOfFreedom = 0;
    double chiSquarePValue = 0.0;
    int groups = 0; // intervals after joining
    std::string chiSquareReason;
    KolmogorovSmirnovResult kolmogorovSmirnov;
    std::string note; // a remark on how the program uses the law, or empty
};

struct SampleFit {
    SampleSummary summary;  // mean, sample standard deviation (divisor n − 1), extremes
    double variation = 0.0; // sd / mean; NaN when the mean is 0
    int intervals = 0;
    FitHistogram histogram;
    // Every law the program offers: the fitted ones from the smallest Kolmogorov–Smirnov
    // statistic, then those that cannot be fitted, in the order of the kinds.
    std::vector<LawFitResult> laws;
};

// Fits every law to the values, which must be sorted and not empty. goOn, when given, is asked
// between the laws; false stops the work and leaves the laws not yet done out.
SampleFit FitLaws(const std::vector<double>& sorted, int intervals,
                  const std::function<bool()>& goOn = {});
// The histogram and the chi-square tests again for another interval count; the laws keep their
// parameters and order.
void RetestChiSquare(SampleFit& fit, const std::vector<double>& sorted, int intervals);

// "Детерминированный", "Равномерный", "Показательный", "Нормальный".
std::string LawKindName(uint8_t kind);
// "c = 2.5", "a = 1, b = 4", "λ = 0.5", "a = 10, σ = 2", with FormatValue's digits.
std::string LawParametersText(const DLaw& law);
// "максимального правдоподобия" or "моментов", as in "метод моментов".
std::string FitMethodName(FitMethod method);
// The remark that the p-values are those of known parameters.
std::string FitPValueNote();
