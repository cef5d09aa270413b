// The precision a set of replications must reach: a half-width of at most P times |mean|.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/replication_stats.h"

namespace {

TEST(ReplicationPrecisionTest, AHalfWidthOfExactlyTheTargetMeetsIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double mean;
        double halfWidth;
        double precision;
        bool precise;
    } rows[] = {
        {4.0, 1.0, 0.25, true}, // 0.25 * 4 = 1 exactly
        {-4.0, 1.0, 0.25, true},
        {4.0, std::nextafter(1.0, 2.0), 0.25, false},
        {4.0, std::nextafter(1.0, 0.0), 0.25, true},
        {0.5, 0.0625, 0.125, true}, // 0.125 * 0.5 = 0.0625 exactly
        {0.5, 0.0625, std::nextafter(0.125, 0.0), false},
        {0.0, 3.0, 0.01, true}, // no relative precision can be asked of a mean of 0
        {nan, 3.0, 0.01, true},
    };
    for (const auto& row : rows) {
        SampleSummary summary;
        summary.count = 10;
        summary.mean = row.mean;
        summary.halfWidth = row.halfWidth;
        EXPECT_EQ(PreciseEnough(summary, row.precision), row.precise)
            << "mean " << row.mean << ", half-width " << row.halfWidth << ", precision "
            << row.precision;
    }
}

} // namespace
