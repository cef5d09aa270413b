// The checks a run makes every few thousand events, and the end of a run that stopped early.
#include "engine/run_control.h"

#include <algorithm>
#include <cmath>

#include "engine/object_calls.h"
#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

namespace {

// The largest value a law can draw, from the formulas of SampleLaw: a uniform draw reaches its
// upper bound, an exponential one stops at -ln(1/32767)/λ, a normal one at the mean plus 6σ.
double LargestDraw(const DLaw& law) {
    switch (law.kind) {
    case lkDeterministic:
        return law.p1;
    case lkUniform:
        return std::max(double(law.p1), double(law.p2));
    case lkExponential:
        return law.p1 > 0.0f ? std::log(32767.0) / double(law.p1) : 0.0;
    case lkNormal:
        return double(law.p1) + 6.0 * std::fabs(double(law.p2));
    default:
        return 0.0;
    }
}

} // namespace

bool GeneratorCanCreate(const CGenerator& generator) {
    if (generator.typeCount == 0)
        return false;
    // The draws are rounded to float on the way, so the bound keeps a margin on the safe side: a
    // law is called barren only when it clearly is.
    const double largest = LargestDraw(generator.batchLaw);
    return !(largest + 0.49999 < 1.0 - 1e-6);
}

bool RequestsCanArrive(const CQueuingSystem& model) {
    for (uint8_t i = 0; i < model.objectCount; ++i) {
        const CQSObject& object = *model.objects[i];
        if (object.kind == okGenerator &&
            GeneratorCanCreate(static_cast<const CGenerator&>(object)))
            return true;
    }
    return false;
}

uint32_t CQueuingSystem::RequestsHeld() const {
    uint64_t held = 0;
    for (uint8_t i = 0; i < objectCount; ++i)
        held += ObjectRequestCount(*objects[i]);
    return uint32_t(std::min<uint64_t>(held, UINT32_MAX));
}

uint8_t CQueuingSystem::FullestObjectNow() const {
    uint8_t fullest = kNone;
    uint32_t most = 0;
    for (uint8_t i = 0; i < objectCount; ++i) {
        const uint32_t held = ObjectRequestCount(*objects[i]);
        if (held > most) {
            most = held;
            fullest = i;
        }
    }
    return fullest;
}

uint32_t CQueuingSystem::LargestCount(uint8_t& object) const {
    uint64_t largest = entered;
    object = kNone;
    for (uint8_t i = 0; i < objectCount; ++i) {
        const uint64_t count = ObjectTakenIn(*objects[i]);
        if (count > largest) {
            largest = count;
            object = i;
        }
    }
    return uint32_t(std::min<uint64_t>(largest, UINT32_MAX));
}

void CQueuingSystem::SetCountdowns(uint32_t largest) {
    checkCountdown_ = checkInterval_;
    requestCountdown_ = kRequestCheckInterval;
    if (largest < kCountWatch)
        return;
    // Each stretch may use at most half the room left to events and half to new requests.
    const uint32_t room = kCountBound - largest;
    checkCountdown_ = std::clamp(room / (2 * kVisitsPerEvent), 1u, checkInterval_);
    requestCountdown_ = std::clamp(room / (2 * kVisitsPerRequest), 1u, kRequestCheckInterval);
}

bool CQueuingSystem::Checkpoint() {
    eventsBefore_ += countdownStart_ - checkCountdown_;
    countdownStart_ = checkCountdown_;
    uint32_t largest = 0;
    if (runEnd_ == rnCriterion) {
        uint8_t counted = kNone;
        largest = LargestCount(counted);
        if (RequestsHeld() > requestLimit) {
            runEnd_ = rnMemoryLimit;
            fullestObject_ = FullestObjectNow();
        } else if (largest >= kCountBound) {
            runEnd_ = rnCountLimit;
            countedObject_ = counted;
        } else if (stopRequested_.load(std::memory_order_relaxed) ||
                   (runObserver != nullptr && runObserver->RunProgress(*this))) {
            runEnd_ = rnInterrupted;
        }
    }
    SetCountdowns(largest);
    // Once stopped, the run loop's next look comes at once, even when the stop was found inside
    // a generator's batch.
    if (runEnd_ != rnCriterion)
        checkCountdown_ = 1;
    countdownStart_ = checkCountdown_;
    return runEnd_ != rnCriterion;
}

void CQueuingSystem::BeginRunControl() {
    runEnd_ = rnCriterion;
    fullestObject_ = kNone;
    countedObject_ = kNone;
    outOfMemory_ = false;
    checkCountdown_ = countdownStart_ = 0;
    eventsBefore_ = 0;
    if (!stopByTime && !RequestsCanArrive(*this))
        runEnd_ = rnNoArrivals;
    else if (stopRequested_.load(std::memory_order_relaxed) ||
             (runObserver != nullptr && runObserver->RunProgress(*this)))
        runEnd_ = rnInterrupted;
    // After the observer's first look, which may have set the interval.
    SetCountdowns(0);
    countdownStart_ = checkCountdown_;
}

void CQueuingSystem::NoteOutOfMemory() {
    runEnd_ = rnMemoryLimit;
    outOfMemory_ = true;
    fullestObject_ = FullestObjectNow();
}

void CQueuingSystem::EndRunControl() {
    if (runEnd_ != rnCriterion)
        return;
    if (!events.active)
        runEnd_ = rnNoArrivals;
    else if (stallCount_ >= kStallLimit)
        runEnd_ = rnStalled;
}

SMO_ENGINE_END
