// The indicator queries by which the windows and the responses read the results of a run.
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"

// Answers queries for a single result by indicator code, object and request type. Each query first
// asks IndicatorValid whether the code suits the object's kind; the casts to CChannel, CQueue and
// CDispose rely on that answer. Entry then turns the request type into an index for the per-type
// arrays. An unsuitable query gets 0 or null, not an error, and FloatIndicator passes the codes it
// does not handle itself to IntIndicator.
SMO_ENGINE_BEGIN

namespace {

// The statistics arrays are absent before the first run and do not follow request types added
// since, so every read is bounds-checked.
template <typename T> T EntryOf(const std::vector<T>& values, size_t entry) {
    return entry < values.size() ? values[entry] : T{};
}

// The flags and the histograms are separate arrays, so the entry is checked against both lengths.
// Null means that no histogram is kept for this entry.
template <typename T>
const T* HistogramAt(const std::vector<uint8_t>& flags,
                     const std::vector<std::unique_ptr<T>>& histograms, size_t entry) {
    if (entry >= flags.size() || !flags[entry] || entry >= histograms.size())
        return nullptr;
    return histograms[entry].get();
}

} // namespace

// An object number outside the model's objects stands for the whole model. The request type plays
// no part in the answer.
bool CQueuingSystem::IndicatorValid(uint8_t indicator, uint8_t object, uint8_t) const {
    const int8_t c = int8_t(indicator);
    const bool isObject = object < objectCount;
    // The kind given to the whole model is only a filler: each test below looks at isObject as
    // well.
    const uint8_t kind = isObject ? objects[object]->kind : uint8_t(okDispose);
    if (isObject && kind == okGenerator)
        return c == icArrivals;
    if (c >= icMeanIdleTime && c <= icUtilisation)
        return isObject && kind == okChannel;
    if (c >= icMeanQueueLength && c <= icRefusalShare)
        return isObject && kind == okQueue;
    if (c >= icMeanLifeTime && c <= icLifeTimeHistogram)
        return isObject && kind == okDispose;
    if (c >= icThroughput && c <= icInSystemHistogram)
        return !isObject;
    // Arrivals get here, as do codes outside all the ranges; for the latter the queries end in
    // their default cases, with 0 or null.
    return true;
}

uint32_t CQueuingSystem::IntIndicator(uint8_t indicator, uint8_t object,
                                      uint8_t requestType) const {
    if (!IndicatorValid(indicator, object, requestType))
        return 0;
    const size_t e = Entry(requestType);
    const bool typed = requestType < requestTypeCount;
    switch (indicator) {
    case icArrivals:
        if (object < objectCount)
            return EntryOf(objects[object]->inputCounts, e);
        // For the whole model, a request type that does not exist gives the total over all types.
        return typed ? requestTypes[requestType]->entered : entered;
    case icMaxQueueLength:
        return EntryOf(static_cast<const CQueue&>(*objects[object]).maxLength, e);
    case icZeroWaitCount:
        return EntryOf(static_cast<const CQueue&>(*objects[object]).zeroWaitCount, e);
    // Summed over all the disposes, since a model may have several.
    case icLeftCount: {
        uint32_t left = 0;
        for (const auto& candidate : objects) {
            if (candidate->kind == okDispose)
                left += EntryOf(candidate->inputCounts, e);
        }
        return left;
    }
    case icMaxInSystem:
        return typed ? requestTypes[requestType]->maxInSystem : maxInSystem;
    default:
        return 0;
    }
}

float CQueuingSystem::FloatIndicator(uint8_t indicator, uint8_t object, uint8_t requestType) const {
    if (!IndicatorValid(indicator, object, requestType))
        return 0.0f;
    const size_t e = Entry(requestType);
    const bool allTypes = requestType == kNone;
    switch (indicator) {
    case icMeanIdleTime:
    case icMaxIdleTime:
    case icMeanServiceTime:
    case icMinServiceTime:
    case icMaxServiceTime:
    case icUtilisation: {
        // A channel keeps these values for all its requests together, so a query for a single type
        // gives 0.
        if (!allTypes)
            return 0.0f;
        const auto& channel = static_cast<const CChannel&>(*objects[object]);
        switch (indicator) {
        case icMeanIdleTime:
            return channel.avgIdle;
        case icMaxIdleTime:
            return channel.maxIdle;
        case icMeanServiceTime:
            return channel.avgService;
        case icMinServiceTime:
            return channel.minService;
        case icMaxServiceTime:
            return channel.maxService;
        default:
            return channel.utilisation;
        }
    }
    case icMeanQueueLength:
        return EntryOf(static_cast<const CQueue&>(*objects[object]).avgLength, e);
    case icMeanWaitTime:
        return EntryOf(static_cast<const CQueue&>(*objects[object]).waitTime, e);
    case icMaxWaitTime:
        return EntryOf(static_cast<const CQueue&>(*objects[object]).maxWaitTime, e);
    case icMeanWaitOfWaiters: {
        const auto& queue = static_cast<const CQueue&>(*objects[object]);
        const uint32_t c = EntryOf(queue.inputCounts, e);
        const uint32_t d = EntryOf(queue.zeroWaitCount, e);
        // Keeps the unsigned difference below from wrapping and the divisor from being 0.
        if (c <= d)
            return 0.0f;
        // The mean over all requests times their number is the total wait, which is then shared
        // among those that did wait: a mean of 2 over 10 requests, 5 of them with no wait, gives
        // 4.
        return float(double(EntryOf(queue.waitTime, e)) * double(c) / double(c - d));
    }
    case icRefusalShare:
        return EntryOf(static_cast<const CQueue&>(*objects[object]).refusals, e);
    case icMeanLifeTime:
        return EntryOf(static_cast<const CDispose&>(*objects[object]).lifeTime, e);
    case icMinLifeTime:
        return EntryOf(static_cast<const CDispose&>(*objects[object]).minLifeTime, e);
    case icMaxLifeTime:
        return EntryOf(static_cast<const CDispose&>(*objects[object]).maxLifeTime, e);
    case icThroughput: {
        // The time is counted from the start of the statistics, not from 0. Written as a negated
        // >=, the test also turns away a time that is not a number.
        if (!(double(now) - double(statisticsStart_) >= 0.00001))
            return 0.0f;
        const double refused =
            refusalDispose != nullptr ? double(EntryOf(refusalDispose->inputCounts, e)) : 0.0;
        // Requests taken by the refusal dispose are not throughput: 100 that left, 10 of them
        // refused, over 45 units of time give 2. The inner query passes its check because both
        // codes are valid for the whole model only.
        return float((double(IntIndicator(icLeftCount, object, requestType)) - refused) /
                     (double(now) - double(statisticsStart_)));
    }
    case icModelTime:
        return allTypes ? now : 0.0f;
    case icMeanInSystem:
        return requestType < requestTypeCount ? requestTypes[requestType]->avgInSystem
                                              : avgInSystem;
    default:
        // Counts above 2^24 may lose their last digits here: 16777217 becomes 16777216. A
        // histogram code gives 0.
        return float(IntIndicator(indicator, object, requestType));
    }
}

// The histogram stays the property of the model, so the pointer is good only as long as its owner
// lives. Null means an unsuitable query or a histogram that is not collected.
const CDistribution* CQueuingSystem::HistogramIndicator(uint8_t indicator, uint8_t object,
                                                        uint8_t requestType) const {
    if (!IndicatorValid(indicator, object, requestType))
        return nullptr;
    const size_t e = Entry(requestType);
    const bool allTypes = requestType == kNone;
    switch (indicator) {
    case icIdleTimeHistogram: {
        const auto& channel = static_cast<const CChannel&>(*objects[object]);
        // The channel has one idle histogram for all types, so asking for a single type gives
        // null.
        return allTypes && channel.collectIdleHistogram ? &channel.idleHistogram : nullptr;
    }
    case icServiceTimeHistogram: {
        const auto& channel = static_cast<const CChannel&>(*objects[object]);
        return allTypes && channel.collectServiceHistogram ? &channel.serviceHistogram : nullptr;
    }
    case icQueueLengthHistogram: {
        const auto& queue = static_cast<const CQueue&>(*objects[object]);
        return HistogramAt(queue.lengthHistOn, queue.lengthHist, e);
    }
    case icWaitTimeHistogram: {
        const auto& queue = static_cast<const CQueue&>(*objects[object]);
        return HistogramAt(queue.waitHistOn, queue.waitHist, e);
    }
    case icLifeTimeHistogram: {
        const auto& dispose = static_cast<const CDispose&>(*objects[object]);
        return HistogramAt(dispose.lifeHistOn, dispose.lifeHist, e);
    }
    case icInSystemHistogram:
        // A type that does not exist falls through to the whole model's histogram, as
        // FloatIndicator does for the mean number in the system.
        if (requestType < requestTypeCount) {
            const CRequestType& type = *requestTypes[requestType];
            return type.collectCountHistogram ? &type.countHistogram : nullptr;
        }
        return collectCountHistogram ? &countHistogram : nullptr;
    default:
        return nullptr;
    }
}

CDependInfo* CQueuingSystem::AddResponse(uint8_t object, uint8_t requestType, uint8_t indicator) {
    return responses.Add(object, requestType, indicator);
}

bool CQueuingSystem::RemoveResponse(uint8_t object, uint8_t requestType, uint8_t indicator) {
    // Remove answers with a number, of which only a negative one means failure; 0 is a success.
    return responses.Remove(object, requestType, indicator) >= 0;
}

SMO_ENGINE_END
