/*
 * Finds which histograms a run kept, turns one into labelled bars and estimates quantiles from
 * one. KeptHistograms yields references of code, object and type. BarsOf takes a histogram with
 * its code, and the code decides through IsLengthHistogram how bars are labelled and what the
 * sample caption says. BarsOf and HistogramQuantile both accept zeroWaits, a number of values at 0
 * that the histogram itself does not count.
 */
#include "analysis/histogram_bars.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"

namespace {

// The order here is the order of the histograms within each pair of object and request type.
constexpr uint8_t kHistogramCodes[] = {icIdleTimeHistogram,    icServiceTimeHistogram,
                                       icQueueLengthHistogram, icWaitTimeHistogram,
                                       icLifeTimeHistogram,    icInSystemHistogram};

} // namespace

std::vector<HistogramRef> KeptHistograms(const CQueuingSystem& results) {
    std::vector<HistogramRef> kept;
    // Index -1 becomes kNone in both loops, so the whole model comes before its objects and all
    // types together before the single ones.
    for (int o = -1; o < results.ObjectCount(); ++o) {
        const uint8_t object = o < 0 ? kNone : uint8_t(o);
        for (int t = -1; t < results.RequestTypeCount(); ++t) {
            const uint8_t type = t < 0 ? kNone : uint8_t(t);
            for (const uint8_t code : kHistogramCodes) {
                if (results.HistogramIndicator(code, object, type) != nullptr) {
                    kept.push_back({code, object, type});
                }
            }
        }
    }
    return kept;
}

bool IsLengthHistogram(uint8_t code) {
    return code == icQueueLengthHistogram || code == icInSystemHistogram;
}

HistogramBars BarsOf(const CDistribution& histogram, uint8_t code, uint32_t zeroWaits) {
    HistogramBars bars;
    const auto* cells = dynamic_cast<const CIDistribution*>(&histogram);
    bars.cellLabels = IsLengthHistogram(code) && cells != nullptr && cells->width > 1;
    for (int i = 0; i < histogram.intervals; ++i) {
        float frequency = 0.0f;
        float center = 0.0f;
        histogram.GetInterval(i, frequency, center);
        if (bars.cellLabels) {
            // Widened to 64 bits before multiplying, so a large index times width cannot overflow.
            // With lower 0 and width 5, bar 2 is labelled 10…14.
            const int64_t first = int64_t(cells->lower) + int64_t(i) * cells->width;
            bars.labels.push_back(std::to_string(first) + "…" +
                                  std::to_string(first + cells->width - 1));
            bars.heights.push_back(double(frequency));
        } else {
            bars.labels.push_back(FormatValue(center));
            bars.heights.push_back(double(frequency) + (i == 0 ? zeroWaits : 0));
        }
    }
    if (IsLengthHistogram(code)) {
        bars.sampleCaption = "Общая сумма";
        bars.sampleValue = FormatValue(histogram.GetTotal());
    } else {
        bars.sampleCaption = "Объем выборки";
        bars.sampleValue = std::to_string(uint64_t(histogram.valueCount) + zeroWaits);
    }
    return bars;
}

std::optional<double> HistogramQuantile(const CFDistribution& histogram, double p,
                                        uint32_t zeroWaits) {
    const uint64_t atZero = histogram.lower == 0.0f ? zeroWaits : 0;
    uint64_t total = atZero;
    for (int i = 0; i < histogram.intervals && size_t(i) < histogram.counts.size(); ++i) {
        total += histogram.counts[size_t(i)];
    }
    if (total == 0) {
        return std::nullopt;
    }
    // With 10 zero waits and counts 10 and 20 on 0..1 and 1..2, the total is 40. For p = 0.2 the
    // rank 8 falls among the zeros; for p = 0.75 the rank 30 gives 1 + (30 - 20) / 20 = 1.5.
    const double rank = p * double(total);
    if (rank <= double(atZero)) {
        return 0.0;
    }
    double before = double(atZero);
    double last = double(histogram.lower);
    for (int i = 0; i < histogram.intervals && size_t(i) < histogram.counts.size(); ++i) {
        float count = 0.0f;
        float left = 0.0f;
        float right = 0.0f;
        histogram.GetIntervalBounds(i, count, left, right);
        const double in = double(histogram.counts[size_t(i)]);
        // Empty intervals are passed over, which also keeps the division by in away from zero.
        if (in > 0.0 && before + in >= rank) {
            return double(left) + (rank - before) / in * (double(right) - double(left));
        }
        before += in;
        if (in > 0.0) {
            last = double(right);
        }
    }
    return last; // p at 1 within rounding: the end of the last interval with values
}
