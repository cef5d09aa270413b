/*
 * Gives checks for series of simulation output: how strongly neighbouring values are correlated,
 * whether that is too much for a number of batches, and how many initial values to drop. The
 * functions are independent and keep no state.
 */
#include "analysis/output_analysis.h"

#include <algorithm>
#include <cmath>

std::optional<double> Lag1Correlation(const std::vector<double>& values) {
    const size_t n = values.size();
    if (n < 3) {
        return std::nullopt;
    }
    double sum = 0.0;
    for (const double x : values) {
        if (!std::isfinite(x)) {
            return std::nullopt;
        }
        sum += x;
    }
    const double mean = sum / double(n);
    double squares = 0.0;
    double products = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double d = values[i] - mean;
        squares += d * d;
        if (i + 1 < n) {
            products += d * (values[i + 1] - mean);
        }
    }
    // Equal values have no variation to divide by. For 1, 2, 3, 4 the sums are 1.25 and 5, so the
    // result is 0.25.
    if (!(squares > 0.0)) {
        return std::nullopt;
    }
    return products / squares;
}

bool Lag1TooLarge(double correlation, size_t batches) {
    // With 25 batches the limit is 0.4; negative correlation never exceeds it.
    return batches > 0 && correlation > 2.0 / std::sqrt(double(batches));
}

std::optional<size_t> Mser5Truncation(const std::vector<double>& series) {
    constexpr size_t kBatch = 5;
    // An incomplete last batch is ignored: 23 values make 4 batches.
    const size_t m = series.size() / kBatch;
    if (m < 2) {
        return std::nullopt;
    }
    std::vector<double> means(m);
    for (size_t j = 0; j < m; ++j) {
        double sum = 0.0;
        for (size_t k = 0; k < kBatch; ++k) {
            sum += series[j * kBatch + k];
        }
        means[j] = sum / double(kBatch);
    }
    size_t best = 0;
    double bestValue = INFINITY;
    for (size_t d = 0; d <= m / 2; ++d) {
        const double count = double(m - d);
        double sum = 0.0;
        for (size_t j = d; j < m; ++j) {
            sum += means[j];
        }
        const double mean = sum / count;
        double squares = 0.0;
        for (size_t j = d; j < m; ++j) {
            squares += (means[j] - mean) * (means[j] - mean);
        }
        const double value = squares / (count * count);
        // The strict comparison keeps the shortest truncation among equals.
        if (value < bestValue) {
            bestValue = value;
            best = d;
        }
    }
    return best * kBatch;
}
