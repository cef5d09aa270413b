#include "analysis/output_analysis.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace {

TEST(Lag1Correlation, OfKnownSeries) {
    struct Case {
        const char* what;
        std::vector<double> values;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"alternating", {1, -1, 1, -1, 1, -1}, -5.0 / 6.0}, {"a ramp", {1, 2, 3, 4, 5}, 0.4},
        {"equal values", {3, 3, 3, 3}, std::nullopt},       {"too few", {1, 2}, std::nullopt},
        {"not finite", {1, NAN, 2, 3}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> r = Lag1Correlation(c.values);
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.what;
        if (r) {
            EXPECT_NEAR(*r, *c.expected, 1e-12) << c.what;
        }
    }
    // The threshold is two standard errors of independent batches.
    EXPECT_TRUE(Lag1TooLarge(0.46, 20));
    EXPECT_FALSE(Lag1TooLarge(0.44, 20));
    EXPECT_FALSE(Lag1TooLarge(-0.9, 20));
}

// A series with a known transient: an exponential decay from `start` to the level 1 over the
// first `transient` values, noise around 1 after it. MSER-5 must cut near the transient's end,
// neither keep most of it nor throw away much of the steady part.
TEST(Mser5Truncation, CutsAKnownTransient) {
    struct Case {
        double start;
        size_t transient;
        size_t length;
    };
    for (const Case& c : {Case{20.0, 200, 2000}, Case{-5.0, 100, 1000}, Case{10.0, 500, 5000}}) {
        std::mt19937_64 random(7);
        std::normal_distribution<double> noise(0.0, 0.3);
        std::vector<double> series;
        for (size_t i = 0; i < c.length; ++i) {
            const double decay =
                i < c.transient ? (c.start - 1.0) * (1.0 - double(i) / c.transient) : 0.0;
            series.push_back(1.0 + decay + noise(random));
        }
        const std::optional<size_t> cut = Mser5Truncation(series);
        ASSERT_TRUE(cut.has_value());
        EXPECT_EQ(*cut % 5, 0u);
        EXPECT_GE(*cut, c.transient * 8 / 10) << c.start;
        EXPECT_LE(*cut, c.transient + c.length / 10) << c.start;
    }
    // A series in its steady state from the start is not cut much.
    std::mt19937_64 random(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> steady;
    for (int i = 0; i < 2000; ++i) {
        steady.push_back(noise(random));
    }
    EXPECT_LE(*Mser5Truncation(steady), 2000u / 4);
    // Nothing to cut in fewer than two batches; never more than half the batches.
    EXPECT_FALSE(Mser5Truncation({1, 2, 3, 4, 5, 6}).has_value());
    std::vector<double> rising;
    for (int i = 0; i < 100; ++i) {
        rising.push_back(double(100 - i));
    }
    EXPECT_LE(*Mser5Truncation(rising), 50u);
}

} // namespace
