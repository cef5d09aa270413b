/*
 * Derives the number of requests a run needs from the variances of the laws in the model.
 * ConfidenceRunLength folds t and e into one factor, walks the objects and hands RunLengthMaximum
 * the laws that take part, then reads the largest demand once the walk is over. Laws of request
 * types that a channel or queue does not admit are left out.
 */
#include "analysis/run_length.h"

#include "engine/queuing_system.h"
#include "stat/statistics.h"

namespace {

// Keeps the largest requirement seen; NaN (an infinite K times a zero variance) asks for nothing.
class RunLengthMaximum {
public:
    explicit RunLengthMaximum(float factor) : k(factor) {}

    void Visit(const DLaw& law) {
        const float g = static_cast<float>(static_cast<double>(k) * LawVariance(law));
        // This is 2^31, the first float beyond int32_t; the next smaller float is 2147483520, so
        // the cast in the other branch cannot overflow.
        if (g >= 2147483648.0f) {
            largest.requests = 2147483647;
            largest.clamped = true;
        } else if (static_cast<double>(largest.requests) < g) {
            // The fraction is dropped: 6146.56 asks for 6146 requests.
            largest.requests = static_cast<int32_t>(g);
        }
    }

    RunLength Result() const {
        RunLength result = largest;
        // Reached when no law has a variance large enough to ask for a whole request.
        if (result.requests < 1) {
            result.requests = 1;
        }
        return result;
    }

private:
    float k;
    RunLength largest{0, false};
};

} // namespace

RunLength ConfidenceRunLength(float t, float e, const CQueuingSystem& model) {
    // Each step is rounded back to float, so merging them could change the result slightly. With t
    // = 1.96 and e = 0.05, k is about 1536.64, and a law of variance 4 asks for 6146 requests.
    const float tt = static_cast<float>(static_cast<double>(t) * t);
    const float ee = static_cast<float>(static_cast<double>(e) * e);
    const float k = static_cast<float>(static_cast<double>(tt) / ee);
    RunLengthMaximum maximum(k);
    const uint8_t types = model.RequestTypeCount();
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject* object = model.Object(i);
        switch (object->kind) {
        case okGenerator: {
            const auto* generator = static_cast<const CGenerator*>(object);
            maximum.Visit(generator->intervalLaw);
            maximum.Visit(generator->batchLaw);
            break;
        }
        case okChannel: {
            const auto* channel = static_cast<const CChannel*>(object);
            for (uint8_t type = 0; type < types; ++type) {
                if (type < channel->accepted.size() && channel->accepted[type] != 0) {
                    maximum.Visit(channel->ServiceLaw(type));
                }
            }
            break;
        }
        case okQueue: {
            const auto* queue = static_cast<const CQueue*>(object);
            // Under other rules the wait limit laws do not count towards the length.
            if (queue->waitLimitRule != wlRandom) {
                break;
            }
            for (uint8_t type = 0; type < types; ++type) {
                if (type < queue->admitted.size() && queue->admitted[type] != 0) {
                    maximum.Visit(queue->WaitLimitLaw(type));
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return maximum.Result();
}
