#include "analysis/replication_stats.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/students_t.hpp>

// Boost works out a few inverse error functions in long double before main, so that its tables
// are ready before any thread starts; C++ guards a function's statics on their first use anyway.
// Left to the first quantile, that work costs nothing at start-up, and valgrind (whose long double
// is a double) no longer stops every program at its start with an overflow in it.
template <>
void boost::math::detail::erf_inv_initializer<
    long double,
    boost::math::policies::policy<boost::math::policies::promote_float<false>,
                                  boost::math::policies::promote_double<false>>>::init::do_init() {}

double StudentQuantile(double confidence, uint32_t degreesOfFreedom) {
    const boost::math::students_t distribution(double(std::max<uint32_t>(degreesOfFreedom, 1)));
    // A two-sided confidence leaves half of the rest in each tail: 0.95 asks for the t with 0.025
    // above it.
    return boost::math::quantile(boost::math::complement(distribution, (1.0 - confidence) / 2.0));
}

SampleSummary Summarize(const std::vector<double>& values, double confidence) {
    SampleSummary summary;
    if (values.empty()) {
        return summary;
    }
    summary.count = uint32_t(values.size());
    summary.min = values.front();
    summary.max = values.front();
    double sum = 0.0;
    for (const double v : values) {
        sum += v;
        summary.min = std::min(summary.min, v);
        summary.max = std::max(summary.max, v);
    }
    summary.mean = sum / double(values.size());
    // One value shows no spread, and the divisor below would be 0.
    if (values.size() < 2) {
        return summary;
    }
    // Deviations from the mean, not the sum of squares, so that large equal values give 0.
    double squares = 0.0;
    for (const double v : values) {
        squares += (v - summary.mean) * (v - summary.mean);
    }
    summary.sd = std::sqrt(squares / double(values.size() - 1));
    summary.halfWidth = StudentQuantile(confidence, summary.count - 1) * summary.sd /
                        std::sqrt(double(values.size()));
    return summary;
}

bool PreciseEnough(const SampleSummary& summary, double precision) {
    // With a mean of -20 and a precision of 0.05 the half-width may reach 1.
    return summary.mean == 0.0 || !std::isfinite(summary.mean) ||
           summary.halfWidth <= precision * std::fabs(summary.mean);
}
