#include <optional>

#include <gtest/gtest.h>

#include "analysis/histogram_bars.h"
#include "engine/queuing_system.h"

namespace {

CIDistribution LengthHistogram(int32_t lower, int32_t upper, uint8_t intervals) {
    CIDistribution histogram;
    histogram.lower = lower;
    histogram.upper = upper;
    histogram.intervals = intervals;
    histogram.Prepare();
    return histogram;
}

} // namespace

// A length histogram whose cells hold several values is labelled by its cells, one of single
// values and a time histogram by the interval centres; only a time histogram takes the zero
// waits into its first bar.
TEST(HistogramBarsTest, LabelsAndZeroWaits) {
    CIDistribution cells = LengthHistogram(0, 5, 3); // cells 0…1, 2…3, 4…5
    cells.AddWeighted(0, 2.0f);
    cells.AddWeighted(5, 1.0f);
    const HistogramBars byCells = BarsOf(cells, icQueueLengthHistogram, 7);
    EXPECT_TRUE(byCells.cellLabels);
    EXPECT_EQ(byCells.labels, (std::vector<std::string>{"0…1", "2…3", "4…5"}));
    EXPECT_EQ(byCells.heights, (std::vector<double>{2.0, 0.0, 1.0}));
    EXPECT_EQ(byCells.sampleCaption, "Общая сумма");
    EXPECT_EQ(byCells.sampleValue, "3");

    CFDistribution times;
    times.lower = 0.0f;
    times.upper = 4.0f;
    times.intervals = 2;
    times.Prepare();
    times.AddValue(1.0f);
    times.AddValue(3.0f);
    times.AddValue(3.5f);
    const HistogramBars waits = BarsOf(times, icWaitTimeHistogram, 4);
    EXPECT_FALSE(waits.cellLabels);
    EXPECT_EQ(waits.labels, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(waits.heights, (std::vector<double>{5.0, 2.0}));
    EXPECT_EQ(waits.sampleCaption, "Объем выборки");
    EXPECT_EQ(waits.sampleValue, "7");
}

// The model's histograms come first, then each object's in model order, all types before each.
TEST(HistogramBarsTest, KeptHistogramsInModelOrder) {
    CQueuingSystem model;
    model.AddRequestType("A");
    model.AddRequestType("B");
    CChannel* channel = model.AddChannel("Канал");
    channel->collectIdleHistogram = 1;
    model.requestTypes[1]->collectCountHistogram = 1;
    model.collectCountHistogram = 1;
    const std::vector<HistogramRef> kept = KeptHistograms(model);
    const std::vector<HistogramRef> expected = {{icInSystemHistogram, kNone, kNone},
                                                {icInSystemHistogram, kNone, 1},
                                                {icIdleTimeHistogram, 0, kNone}};
    EXPECT_EQ(kept, expected);
}

// Quantiles read from a time histogram: values spread evenly within their interval, zero waits
// at 0 ahead of them only when the histogram starts at 0, none from an empty histogram.
TEST(HistogramBarsTest, QuantilesFromTheIntervals) {
    struct Case {
        const char* what;
        float lower;
        std::vector<float> values; // into 4 intervals over [lower, lower + 4)
        uint32_t zeroWaits;
        double p;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"median of one interval", 0.0f, {0.5f, 0.5f}, 0, 0.5, 0.5},
        {"rank at an interval's end", 0.0f, {0.5f, 1.5f}, 0, 0.5, 1.0},
        {"interpolated in the second", 0.0f, {0.5f, 1.5f, 1.5f, 1.5f}, 0, 0.5, 1.0 + 1.0 / 3.0},
        {"empty intervals skipped", 0.0f, {0.5f, 3.5f}, 0, 0.75, 3.5},
        {"zero waits first", 0.0f, {1.5f, 1.5f}, 2, 0.5, 0.0},
        {"zero waits shift the rank", 0.0f, {1.5f, 1.5f}, 2, 0.75, 1.5},
        {"zero waits ignored off 0", 10.0f, {10.5f, 11.5f}, 5, 0.5, 11.0},
        {"0.99 in the top interval", 0.0f, {0.5f, 0.5f, 0.5f, 3.5f}, 0, 0.99, 3.96},
        {"values outside not counted", 0.0f, {0.5f, 9.0f, -1.0f}, 0, 0.9, 0.9},
        {"no values", 0.0f, {}, 0, 0.5, std::nullopt},
        {"only zero waits but off 0", 1.0f, {}, 3, 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        CFDistribution histogram;
        histogram.lower = c.lower;
        histogram.upper = c.lower + 4.0f;
        histogram.intervals = 4;
        histogram.Prepare();
        for (const float x : c.values) {
            histogram.AddValue(x);
        }
        const std::optional<double> q = HistogramQuantile(histogram, c.p, c.zeroWaits);
        ASSERT_EQ(q.has_value(), c.expected.has_value()) << c.what;
        if (q) {
            EXPECT_NEAR(*q, *c.expected, 1e-12) << c.what;
        }
    }
}
