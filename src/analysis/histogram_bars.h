// The histograms of a run's results as the Distributions page shows them: which ones the results
// keep, and each one's bars with their labels and its sample size. The page and the report draw
// from the same bars.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/indicator_codes.h"
#include "stat/random_stat.h"

class CQueuingSystem;

// One histogram of the results: the indicator code, the object (255: the model) and the request
// type (255: all types).
struct HistogramRef {
    uint8_t code = icIdleTimeHistogram;
    uint8_t object = 255;
    uint8_t requestType = 255;

    bool operator==(const HistogramRef&) const = default;
};

// A law tested against a histogram by the chi-square test.
struct HistogramFit {
    HistogramRef histogram;
    DLaw law;
};

// Every histogram the results keep: the model's, then each object's in model order; per owner
// for all request types first, then each type.
std::vector<HistogramRef> KeptHistograms(const CQueuingSystem& results);

// Whether the histogram counts numbers of requests (a queue's length, the requests in the
// model) rather than times.
bool IsLengthHistogram(uint8_t code);

struct HistogramBars {
    std::vector<double> heights;
    // Per bar the interval's centre as FormatValue writes it, or "first…last" for a length
    // histogram whose cells hold several values.
    std::vector<std::string> labels;
    bool cellLabels = false;
    // "Объем выборки" and the count of values (the zero waits added), or for a length histogram
    // "Общая сумма" and its total weight.
    std::string sampleCaption;
    std::string sampleValue;
};

// The bars of the histogram of `code`; zeroWaits requests that never waited are added to the
// first interval (a waiting-time histogram whose lower bound is 0, when the page asks for them).
HistogramBars BarsOf(const CDistribution& histogram, uint8_t code, uint32_t zeroWaits = 0);

// The p-quantile (0 < p < 1) of the values a time histogram holds, each interval's values taken
// as spread evenly over it; zeroWaits values at 0 come first when the histogram starts at 0 (as
// BarsOf adds them). Values outside the histogram's range are not in it, so neither in the
// quantile. None when the histogram holds no value.
std::optional<double> HistogramQuantile(const CFDistribution& histogram, double p,
                                        uint32_t zeroWaits = 0);
