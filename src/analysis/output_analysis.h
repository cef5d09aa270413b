// The analysis of one long run's output: the lag-1 correlation of batch means, which tells
// whether the batches are long enough to be taken as independent, and the MSER-5 rule that finds
// where a series' initial transient ends.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// The lag-1 autocorrelation of the values in their order, sum (x_i - m)(x_i+1 - m) over
// sum (x_i - m)^2; none for fewer than 3 values, for equal values and when one is not finite.
std::optional<double> Lag1Correlation(const std::vector<double>& values);

// Whether a lag-1 correlation of n batch means is too large for batches taken as independent:
// above two of its standard errors for independent batches, 2 / sqrt(n).
bool Lag1TooLarge(double correlation, size_t batches);

// MSER-5: the series is cut into batches of 5 (a last part of fewer is left out) and the
// truncation d (in batches, at most half of them) minimises the squared standard error of the
// mean of the batches after it, sum (z_j - mean)^2 / (m - d)^2. Returns the number of values to
// drop, 5 d; none for a series of fewer than two batches.
std::optional<size_t> Mser5Truncation(const std::vector<double>& series);
