/*
 * Checks the two histogram types and the law fitted from them: one counts float values in equal
 * intervals, the other adds float weights to intervals of whole numbers. The settings are plain
 * fields, so a histogram is used in a fixed order: set the fields, call Prepare to derive the
 * width and size the array, add data, then read intervals, moments and chi-square. Two fixtures
 * supply small data sets whose results can be worked out by hand. The remaining cases cover empty
 * data, settings that give no usable width, and fields changed after Prepare.
 */
#include "stat/random_stat.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// lower 0, upper 4, four intervals of width 1; counts 1, 2, 0, 1 (N = 4).
// Mean (0.5 + 2 * 1.5 + 3.5) / 4 = 1.75, variance (1.5625 + 2 * 0.0625 + 3.0625) / 4 = 1.1875.
CFDistribution ValueFixture() {
    // 4.0 lies on the upper bound and gives bin 4, one past the last, so five additions leave N at
    // 4.
    CFDistribution h;
    h.intervals = 4;
    h.lower = 0.0f;
    h.upper = 4.0f;
    h.Prepare();
    for (float x : {0.5f, 1.5f, 1.5f, 3.2f, 4.0f})
        h.AddValue(x);
    return h;
}

// lower 0, upper 5, three intervals of two values: [0,1], [2,3], [4,5]; weights 2, 2, 4 from
// four counted additions (S = 8, N = 4). Mean (1 + 5 + 18) / 8 = 3, variance 22 / 8 = 2.75.
CIDistribution TimeFixture() {
    CIDistribution h;
    h.intervals = 3;
    h.lower = 0;
    h.upper = 5;
    h.Prepare();
    h.AddWeighted(0, 1.0f);
    h.AddWeighted(1, 1.0f);
    h.AddWeighted(3, 2.0f);
    h.AddWeighted(5, 4.0f);
    // 6 / 2 gives interval 3, which does not exist, so neither the weight nor the addition is
    // counted.
    h.AddWeighted(6, 1.0f); // beyond the range
    return h;
}

} // namespace

TEST(CFDistribution, DefaultPreparedCountsHalfOpenIntervals) {
    CFDistribution h;
    EXPECT_TRUE(h.counts.empty());
    h.Prepare();
    EXPECT_EQ(h.width, 1.0f);
    ASSERT_EQ(h.counts.size(), 8u);
    EXPECT_EQ(h.AddValue(0.0f), 0);
    EXPECT_EQ(h.AddValue(7.99f), 7);
    EXPECT_EQ(h.AddValue(8.0f), 8);
    EXPECT_EQ(h.AddValue(-1.5f), -1);
    EXPECT_EQ(h.AddValue(-0.5f), 0); // truncation toward zero
    EXPECT_EQ(h.valueCount, 3u);
    EXPECT_EQ(h.counts[0], 2u);
    EXPECT_EQ(h.counts[7], 1u);
    EXPECT_EQ(h.GetTotal(), 3.0f);

    h.Prepare(); // a new run discards the old data
    EXPECT_EQ(h.valueCount, 0u);
    EXPECT_EQ(h.counts, std::vector<uint32_t>(8, 0u));
}

// The centre is lower + (i + 0.5) * width, so interval 1 gives 2 + 1.5 * 0.25 = 2.375; 2.3 falls
// there because 0.3 / 0.25 = 1.2 truncates to 1.
TEST(CFDistribution, CentersAndBounds) {
    CFDistribution h;
    h.intervals = 4;
    h.lower = 2.0f;
    h.upper = 3.0f;
    h.Prepare();
    EXPECT_EQ(h.width, 0.25f);
    h.AddValue(2.3f);
    // The -1 values are markers: they show below whether a call wrote its output arguments.
    float f = -1, c = -1, left = -1, right = -1;
    h.GetInterval(1, f, c);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(c, 2.375f);
    h.GetIntervalBounds(3, f, left, right);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(left, 2.75f);
    EXPECT_EQ(right, 3.0f);
    h.GetInterval(256 + 1, f, c); // only the low 8 bits of the number count
    EXPECT_EQ(c, 2.375f);

    // Number 4 is one past the last interval, and both getters then leave their arguments as they
    // were. A caller that does not preset them would read stale values.
    f = c = left = right = -1;
    h.GetInterval(4, f, c);
    h.GetIntervalBounds(4, f, left, right);
    EXPECT_EQ(f, -1.0f);
    EXPECT_EQ(c, -1.0f);
    EXPECT_EQ(left, -1.0f);
    EXPECT_EQ(right, -1.0f);
    EXPECT_EQ(h.GetLower(), 2.0f);
    EXPECT_EQ(h.GetUpper(), 3.0f);
}

TEST(CFDistribution, BinOfAValueOnAnEdgeIsFoundInDouble) {
    // [0.1, 1] in 3 intervals of the float 0.3f: 0.4f - 0.1f is 0.3f in float arithmetic (bin 1),
    // but just below it in double (bin 0), and the bin is found in double.
    CFDistribution h;
    h.intervals = 3;
    h.lower = 0.1f;
    h.upper = 1.0f;
    h.Prepare();
    EXPECT_EQ(h.width, 0.3f);
    EXPECT_EQ(float(0.4f - 0.1f) / 0.3f, 1.0f);
    EXPECT_EQ(h.AddValue(0.4f), 0);
    // 0.7f meets the same effect one edge further on: the quotient is about 1.9999999 in double,
    // so the value goes to bin 1 and bin 2 stays empty.
    EXPECT_EQ(h.AddValue(0.7f), 1);
    EXPECT_EQ(h.counts, (std::vector<uint32_t>{1, 1, 0}));
}

TEST(CFDistribution, MeanVarianceAndChiSquare) {
    const CFDistribution h = ValueFixture();
    EXPECT_EQ(h.valueCount, 4u);
    EXPECT_FLOAT_EQ(h.GetMean(), 1.75f);
    EXPECT_FLOAT_EQ(h.GetVariance(), 1.1875f);

    float expected[4] = {};
    // U(0, 4) expects one value per interval, so the counts 1, 2, 0, 1 add 0 + 1 + 1 + 0 = 2. The
    // expected counts are also written to the caller's array.
    EXPECT_FLOAT_EQ(h.ChiSquare(DLaw{lkUniform, 0.0f, 4.0f}, expected), 2.0f);
    for (float e : expected)
        EXPECT_FLOAT_EQ(e, 1.0f);
    // every expected count is 0: each interval adds f * f / 0.00001
    EXPECT_FLOAT_EQ(h.ChiSquare(DLaw{lkDeterministic, 10.0f, 0.0f}, nullptr), 600000.0f);
    // against a law the test computes itself: intervals [i, i+1) of the exponential
    const DLaw law{lkExponential, 0.5f, 0.0f};
    double chi = 0;
    for (int i = 0; i < 4; ++i) {
        const double e = 4 * (std::exp(-0.5 * i) - std::exp(-0.5 * (i + 1)));
        const double f = h.counts[i];
        chi += (f - e) * (f - e) / e;
    }
    EXPECT_NEAR(h.ChiSquare(law, expected), chi, 1e-5);
    EXPECT_FLOAT_EQ(expected[0], float(4 * (1 - std::exp(-0.5))));
}

TEST(CFDistribution, EmptyOrSingleInterval) {
    CFDistribution h;
    h.Prepare();
    EXPECT_EQ(h.GetMean(), 0.0f);
    EXPECT_EQ(h.GetVariance(), 0.0f);
    float expected[8];
    std::fill(std::begin(expected), std::end(expected), -7.0f);
    // With no data the result is 0 and the array is not written, as the -7 markers prove. Callers
    // must not take its contents for expected counts in that case.
    EXPECT_EQ(h.ChiSquare(DLaw{lkUniform, 0.0f, 8.0f}, expected), 0.0f);
    for (float e : expected)
        EXPECT_EQ(e, -7.0f);

    // The moments are computed from interval centres, not from the values themselves: the raw
    // variance would be about 0.107, but one occupied interval gives exactly 0.
    for (float x : {3.1f, 3.5f, 3.9f})
        h.AddValue(x);
    EXPECT_FLOAT_EQ(h.GetMean(), 3.5f);
    EXPECT_EQ(h.GetVariance(), 0.0f);
}

// Histograms whose settings are outside what the planning allows, or that were never prepared,
// count nothing and never touch memory outside their array.
TEST(CFDistribution, UnusableSettingsCountNothing) {
    // The rows are, in order: Prepare not called, no intervals, an empty range, a reversed range,
    // a range so small that an eighth of it rounds to 0 as a float, and a NaN bound.
    struct Row {
        uint8_t n;
        float lower, upper;
        bool prepare;
    } rows[] = {
        {8, 0.0f, 8.0f, false}, {0, 0.0f, 8.0f, true},   {4, 2.0f, 2.0f, true},
        {4, 3.0f, 1.0f, true},  {8, 0.0f, 1e-45f, true}, {4, std::nanf(""), 1.0f, true},
    };
    for (const Row& row : rows) {
        CFDistribution h;
        h.intervals = row.n;
        h.lower = row.lower;
        h.upper = row.upper;
        if (row.prepare)
            h.Prepare();
        for (float x : {row.lower, 0.0f, 0.5f, 1.0f, 5.0f})
            h.AddValue(x);
        EXPECT_TRUE(h.counts.empty());
        EXPECT_EQ(h.valueCount, 0u);
        EXPECT_EQ(h.GetMean(), 0.0f);
        EXPECT_EQ(h.ChiSquare(DLaw{}, nullptr), 0.0f);
        float f = -1, c = -1;
        h.GetInterval(0, f, c);
        // With no intervals, number 0 is itself out of range, so f may keep its marker. In the
        // other rows the number is valid and the frequency has to read as 0 although there is no
        // array behind it.
        EXPECT_TRUE(f == 0.0f || row.n == 0);
    }

    CFDistribution h;
    h.Prepare();
    // The array still has 8 elements, so a check against intervals alone would let bin 12 through
    // and write past the end. The bin number is still returned.
    h.intervals = 20; // changed by the planning after the run started
    EXPECT_EQ(h.AddValue(12.0f), 12);
    // Converting NaN or a value beyond the int32 range to an integer is undefined in C++, so these
    // cases have fixed results: -1 for NaN and the nearest int32 limit for the others.
    EXPECT_EQ(h.AddValue(std::numeric_limits<float>::quiet_NaN()), -1);
    EXPECT_EQ(h.AddValue(1e30f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(h.AddValue(-1e30f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(h.valueCount, 0u);
    float f = -1, c = -1;
    // 12 is below the changed interval number but beyond the array, so the frequency is 0.
    h.GetInterval(12, f, c);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(h.ChiSquare(DLaw{}, nullptr), 0.0f); // no data counted yet
}

// Bounds are inclusive whole numbers here, unlike in the float histogram, so an interval of width
// 1 has equal left and right bounds. The width is the number of values divided by the number of
// intervals, rounded down: 10 / 8 = 1.
TEST(CIDistribution, PrepareSplitsTheRange) {
    CIDistribution h;
    EXPECT_TRUE(h.weights.empty());
    h.Prepare();
    EXPECT_EQ(h.width, 1);
    ASSERT_EQ(h.weights.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        float f = -1, c = -1, left = -1, right = -1;
        h.GetInterval(i, f, c);
        EXPECT_EQ(c, float(i));
        h.GetIntervalBounds(i, f, left, right);
        EXPECT_EQ(left, float(i));
        EXPECT_EQ(right, float(i));
    }

    h.upper = 9; // ten values in eight intervals: the last two belong to none
    h.Prepare();
    EXPECT_EQ(h.intervals, 8);
    EXPECT_EQ(h.width, 1);
    EXPECT_EQ(h.AddWeighted(8, 1.0f), 8);
    EXPECT_EQ(h.AddWeighted(9, 1.0f), 9);
    EXPECT_EQ(h.valueCount, 0u);

    // Prepare writes the reduced number back into the setting. A later Prepare therefore starts
    // from 4, not from the 8 that was set first, and widening the range does not bring the old
    // number back.
    h.upper = 3; // four values: the number of intervals shrinks to four
    h.Prepare();
    EXPECT_EQ(h.intervals, 4);
    EXPECT_EQ(h.weights.size(), 4u);

    h.lower = 10;
    h.upper = 10;
    h.Prepare();
    EXPECT_EQ(h.intervals, 1);
    EXPECT_EQ(h.weights.size(), 1u);
    EXPECT_EQ(h.AddWeighted(10, 0.5f), 0);
    EXPECT_EQ(h.GetTotal(), 0.5f);
}

TEST(CIDistribution, WideIntervals) {
    CIDistribution h = TimeFixture();
    EXPECT_EQ(h.width, 2);
    EXPECT_EQ(h.valueCount, 4u);
    EXPECT_EQ(h.weights, (std::vector<float>{2.0f, 2.0f, 4.0f}));
    EXPECT_EQ(h.GetTotal(), 8.0f);
    // A centre is the middle of the inclusive bounds, so [2, 3] gives 2.5 and not 3.
    const float centers[] = {0.5f, 2.5f, 4.5f};
    for (int i = 0; i < 3; ++i) {
        float f = -1, c = -1, left = -1, right = -1;
        h.GetInterval(i, f, c);
        EXPECT_EQ(c, centers[i]);
        h.GetIntervalBounds(i, f, left, right);
        EXPECT_EQ(left, float(2 * i));
        EXPECT_EQ(right, float(2 * i + 1));
    }
    EXPECT_EQ(h.AddWeighted(-1, 1.0f), 0); // -1 / 2 truncates to interval 0
    EXPECT_EQ(h.AddWeighted(-2, 1.0f), -1);
    EXPECT_EQ(h.weights[0], 3.0f);
    EXPECT_EQ(h.GetLower(), 0.0f);
    EXPECT_EQ(h.GetUpper(), 5.0f);
}

TEST(CIDistribution, MeanVarianceAndChiSquare) {
    const CIDistribution h = TimeFixture();
    EXPECT_FLOAT_EQ(h.GetMean(), 3.0f);
    EXPECT_FLOAT_EQ(h.GetVariance(), 2.75f);

    // Observed counts are k * w with k = N / S = 0.5: 1, 1, 2. The uniform rule ignores the
    // law's bounds: e = 4 * 2 / 6 per interval.
    float expected[3] = {};
    // With e = 4/3 the sum is (1/9 + 1/9 + 4/9) / (4/3) = 0.5.
    EXPECT_NEAR(h.ChiSquare(DLaw{lkUniform, 100.0f, 200.0f}, expected), 0.5, 1e-6);
    for (float e : expected)
        EXPECT_NEAR(e, 8.0 / 3.0, 1e-6); // e / k, comparable with a weight

    // Deterministic c = 2 on [left - 0.5, right + 0.5]: e = 0, 4, 0.
    EXPECT_NEAR(h.ChiSquare(DLaw{lkDeterministic, 2.0f, 0.0f}, expected), 500002.25, 0.05);
    // The expected count 4 is divided by k = 0.5 before it is handed out, giving 8 on the scale of
    // the weights.
    EXPECT_EQ(expected[1], 8.0f);
    EXPECT_EQ(expected[0], 0.0f);

    // Exponential on [left, right + 1).
    h.ChiSquare(DLaw{lkExponential, 0.5f, 0.0f}, expected);
    EXPECT_FLOAT_EQ(expected[1], float(float(4 * (std::exp(-1.0) - std::exp(-2.0))) / 0.5));

    // Normal on [left - 0.5, right + 0.5].
    h.ChiSquare(DLaw{lkNormal, 3.0f, 1.0f}, expected);
    EXPECT_FLOAT_EQ(expected[2],
                    float(float(4 * NormalIntervalProbability(3.5f, 5.5f, 3, 1)) / 0.5));
}

TEST(CIDistribution, EmptyAndZeroTime) {
    CIDistribution h;
    h.Prepare();
    EXPECT_EQ(h.GetMean(), 0.0f);
    EXPECT_EQ(h.GetVariance(), 0.0f);
    float expected[8];
    std::fill(std::begin(expected), std::end(expected), -7.0f);
    EXPECT_EQ(h.ChiSquare(DLaw{lkUniform, 0.0f, 7.0f}, expected), 0.0f);
    EXPECT_EQ(expected[0], -7.0f);

    // Counted additions that took no time: the scale is N / 0.00001.
    h.upper = 3;
    h.Prepare();
    h.AddWeighted(1, 0.0f);
    h.AddWeighted(2, 0.0f);
    EXPECT_EQ(h.GetMean(), 0.0f);
    // The weights are 0, so the observed counts are 0 too, while N = 2 spread over four intervals
    // expects 0.5 in each: 4 * 0.25 / 0.5 = 2.
    EXPECT_NEAR(h.ChiSquare(DLaw{lkUniform, 0.0f, 1.0f}, expected), 2.0, 1e-6);
    EXPECT_NEAR(expected[0], 0.5 / 2e5, 1e-12);
}

TEST(CIDistribution, UnusableSettingsCountNothing) {
    struct Row {
        uint8_t n;
        int32_t lower, upper;
        bool prepare;
    } rows[] = {
        {8, 0, 7, false},
        {0, 0, 7, true},
        {4, 5, 4, true},
        {4, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), true},
    };
    for (const Row& row : rows) {
        CIDistribution h;
        h.intervals = row.n;
        h.lower = row.lower;
        h.upper = row.upper;
        if (row.prepare)
            h.Prepare();
        for (int32_t v : {row.lower, row.upper, 0, 3})
            h.AddWeighted(v, 1.0f);
        EXPECT_TRUE(h.weights.empty());
        EXPECT_EQ(h.valueCount, 0u);
        EXPECT_EQ(h.GetTotal(), 0.0f);
        EXPECT_EQ(h.ChiSquare(DLaw{}, nullptr), 0.0f);
    }

    CIDistribution wide; // the widest range keeps its sizes in range
    wide.lower = std::numeric_limits<int32_t>::min();
    wide.upper = std::numeric_limits<int32_t>::max();
    wide.intervals = 2;
    wide.Prepare();
    // The range holds 2^32 values, so half of it is 2^31, one more than int32 can hold, and the
    // width is held at the limit. Two such intervals fall two values short of the range, which is
    // why the largest value gives 2 and is not counted.
    EXPECT_EQ(wide.width, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(wide.AddWeighted(std::numeric_limits<int32_t>::max(), 1.0f), 2);
    EXPECT_EQ(wide.AddWeighted(std::numeric_limits<int32_t>::min() + 5, 1.0f), 0);
    EXPECT_EQ(wide.valueCount, 1u);

    CIDistribution h;
    h.Prepare();
    h.intervals = 30;
    EXPECT_EQ(h.AddWeighted(20, 1.0f), 20);
    EXPECT_EQ(h.valueCount, 0u);
}

TEST(Histograms, CopyFromIsDeep) {
    CFDistribution f = ValueFixture();
    CFDistribution fc;
    fc.CopyFrom(f);
    f.AddValue(0.1f);
    EXPECT_EQ(fc.intervals, 4);
    EXPECT_EQ(fc.valueCount, 4u);
    EXPECT_EQ(fc.width, 1.0f);
    EXPECT_EQ(fc.upper, 4.0f);
    EXPECT_EQ(fc.counts, (std::vector<uint32_t>{1, 2, 0, 1}));
    // Copying from an unprepared histogram empties the array and brings back the default settings,
    // so nothing of the earlier contents survives.
    fc.CopyFrom(CFDistribution{});
    EXPECT_TRUE(fc.counts.empty());
    EXPECT_EQ(fc.intervals, 8);

    CIDistribution i = TimeFixture();
    CIDistribution ic;
    ic.CopyFrom(i);
    i.AddWeighted(0, 5.0f);
    EXPECT_EQ(ic.intervals, 3);
    EXPECT_EQ(ic.width, 2);
    EXPECT_EQ(ic.upper, 5);
    EXPECT_EQ(ic.valueCount, 4u);
    EXPECT_EQ(ic.weights, (std::vector<float>{2.0f, 2.0f, 4.0f}));
    // Copying onto itself must keep the data; clearing the target before reading the source would
    // lose it.
    ic.CopyFrom(ic);
    EXPECT_EQ(ic.weights.size(), 3u);
    ic.CopyFrom(CIDistribution{});
    EXPECT_TRUE(ic.weights.empty());
}

TEST(Histograms, LawFromHistogram) {
    const CFDistribution f = ValueFixture();
    // Each kind takes its parameters from other figures: the mean, the range bounds, 1 / mean, or
    // the mean with the standard deviation. An unknown kind such as 6 is kept as given and filled
    // like the normal law.
    const struct {
        uint8_t kind;
        float p1, p2;
    } rows[] = {
        {lkDeterministic, 1.75f, 0.0f},         {lkUniform, 0.0f, 4.0f},
        {lkExponential, float(1 / 1.75), 0.0f}, {lkNormal, 1.75f, float(std::sqrt(1.1875))},
        {6, 1.75f, float(std::sqrt(1.1875))},
    };
    for (const auto& row : rows) {
        const DLaw law = LawFromHistogram(row.kind, f);
        EXPECT_EQ(law.kind, row.kind);
        EXPECT_FLOAT_EQ(law.p1, row.p1) << int(row.kind);
        EXPECT_FLOAT_EQ(law.p2, row.p2) << int(row.kind);
    }

    const DLaw u = LawFromHistogram(lkUniform, TimeFixture());
    EXPECT_EQ(u.p1, 0.0f);
    EXPECT_EQ(u.p2, 5.0f);

    CFDistribution empty;
    empty.Prepare();
    // The mean of an empty histogram is 0, so 1 / mean cannot be formed; the intensity is 0
    // instead of infinity.
    const DLaw e = LawFromHistogram(lkExponential, empty);
    EXPECT_EQ(e.kind, lkExponential);
    EXPECT_EQ(e.p1, 0.0f);
    EXPECT_EQ(e.p2, 0.0f);
}
