// Statistics of independent replications: per indicator the mean, the standard deviation, the
// confidence half-width by Student's t, the smallest and the largest value.
#pragma once

#include <cstdint>
#include <vector>

struct SampleSummary {
    uint32_t count = 0;
    double mean = 0.0;
    double sd = 0.0;        // sample standard deviation (divisor count - 1); 0 for one value
    double halfWidth = 0.0; // t * sd / sqrt(count); 0 for one value
    double min = 0.0;
    double max = 0.0;
};

// The t with P(|T| <= t) = confidence for Student's distribution with the given degrees of
// freedom (at least 1); confidence lies strictly between 0 and 1.
double StudentQuantile(double confidence, uint32_t degreesOfFreedom);

// The summary of the values in their order (the sums run in that order, so equal lists give
// equal bits). An empty list gives the zero summary.
SampleSummary Summarize(const std::vector<double>& values, double confidence);

// Whether the half-width is at most precision * |mean|; a mean of 0 (or one that is not a
// number, from values that were not finite) always passes, as no relative precision can be asked
// of it.
bool PreciseEnough(const SampleSummary& summary, double precision);
