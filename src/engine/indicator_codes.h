// The codes of the indicators a run leaves, as the indicator queries, the responses of a factor
// experiment and the model file know them. Each name follows what the report calls the value.
#pragma once

#include <cstdint>

#include "engine/model_time.h"

SMO_ENGINE_BEGIN

enum IndicatorCode : uint8_t {
    // Every object's, and the whole model's.
    icArrivals = 0,
    // A channel's: the idle and service times of its devices and its load.
    icMeanIdleTime = 1,
    icMaxIdleTime = 2,
    icMinIdleTime = 3,
    icIdleTimeHistogram = 4,
    icMeanServiceTime = 5,
    icMinServiceTime = 6,
    icMaxServiceTime = 7,
    icServiceTimeHistogram = 8,
    icUtilisation = 9,
    // A queue's.
    icMeanQueueLength = 10,
    icMaxQueueLength = 11,
    icQueueLengthHistogram = 12,
    icMeanWaitTime = 13,
    icMaxWaitTime = 14,
    icMeanWaitOfWaiters = 15, // of the requests that did wait; the report does not show it
    icWaitTimeHistogram = 16,
    icZeroWaitCount = 17, // the requests that waited 0 ("нулевые заявки")
    icRefusalShare = 18,
    // A dispose's: the life times of the requests it takes.
    icMeanLifeTime = 19,
    icMinLifeTime = 20,
    icMaxLifeTime = 21,
    icLifeTimeHistogram = 22,
    // The whole model's.
    icThroughput = 23,
    icLeftCount = 24, // the requests that reached a dispose
    icModelTime = 25,
    icMeanInSystem = 26,
    icMaxInSystem = 27,
    icInSystemHistogram = 28,
};

// Every code is below this.
constexpr uint8_t kIndicatorCodeCount = 29;

// Whether the indicator is a histogram (HistogramIndicator), not a value.
constexpr bool IsHistogramIndicator(uint8_t code) {
    return code == icIdleTimeHistogram || code == icServiceTimeHistogram ||
           code == icQueueLengthHistogram || code == icWaitTimeHistogram ||
           code == icLifeTimeHistogram || code == icInSystemHistogram;
}

// Whether the indicator is a count (IntIndicator gives it whole; FloatIndicator rounds it to a
// float).
constexpr bool IsCountIndicator(uint8_t code) {
    return code == icArrivals || code == icMaxQueueLength || code == icZeroWaitCount ||
           code == icLeftCount || code == icMaxInSystem;
}

SMO_ENGINE_END
