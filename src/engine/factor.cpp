// The one-factor experiment: checking the factor and writing its levels into the model.
#include <cmath>

#include "engine/queuing_system.h"

// Steps one numeric parameter of a model object through evenly spaced levels and afterwards puts
// the old value back. SetFactor fills the plan in `factor`, and CheckFactor tests that plan
// against the model. PrepareFactor then saves the current value, SetLevel overwrites it for a
// level, and RestoreFactor writes the saved value back. The last three index `objects` and cast by
// parameter code without checks, so they need a plan that CheckFactor accepts. The plan must also
// stay the same from PrepareFactor to RestoreFactor, because the meaning of savedA, savedB and
// savedInt depends on the parameter.
SMO_ENGINE_BEGIN

namespace {

// A uniform law from a to b has the standard deviation (b - a) / (2 * sqrt(3)), so half its width
// is the deviation times this.
const double kSqrt3 = std::sqrt(3.0);

bool IsMeanCode(uint8_t p) {
    return p == fpIntervalMean || p == fpServiceMean;
}
bool IsDeviationCode(uint8_t p) {
    return p == fpIntervalDeviation || p == fpServiceDeviation;
}
// Intensity and lower bound share a group because both are held in p1 of the law.
bool IsFirstParameterCode(uint8_t p) {
    return p == fpIntervalIntensity || p == fpIntervalLower || p == fpServiceIntensity ||
           p == fpServiceLower;
}
bool IsSecondParameterCode(uint8_t p) {
    return p == fpIntervalUpper || p == fpServiceUpper;
}

} // namespace

// Only the fields whose mask bit is set are changed. `packed` holds the object in its low byte,
// the request type in the next and the parameter in the third: 0x020105 means object 5, type 1,
// parameter 2. Both refusals come before the first write, so a refused call leaves the plan as it
// was.
uint8_t CQueuingSystem::SetFactor(uint32_t packed, float start, float step, uint8_t levels,
                                  uint8_t mask) {
    const uint8_t object = uint8_t(packed & 0xFFu);
    if ((mask & 1) && (object >= objectCount || objects[object]->kind == okDispose))
        return 1;
    if ((mask & 8) && start < 0.0f)
        return 6;
    if (mask & 1)
        factor.object = object;
    if (mask & 2)
        factor.requestType = uint8_t((packed >> 8) & 0xFFu);
    if (mask & 4)
        factor.parameter = uint8_t((packed >> 16) & 0xFFu);
    if (mask & 8)
        factor.start = start;
    if (mask & 16)
        factor.step = step;
    if (mask & 32)
        factor.levels = levels;
    return 0;
}

// Returns 0 or the first error met: 1 for the object, 7 for a parameter its kind does not have, 2
// for the request type, 6 for a negative start. The number of levels is left to PrepareFactor.
uint8_t CQueuingSystem::CheckFactor() const {
    const FactorPlan f = factor;
    if (f.object == kNone || f.object >= objectCount)
        return 1;
    const int8_t code = int8_t(f.parameter);
    switch (objects[f.object]->kind) {
    case okGenerator:
        // The range test accepts every code from the mean to the upper bound, so the numbering of
        // the codes matters here.
        if (code < fpIntervalMean || code > fpIntervalUpper)
            return 7;
        break;
    case okChannel:
        // The device count belongs to the channel as a whole; a service law belongs to one request
        // type, so only the law codes need a valid type.
        if (code != fpDeviceCount) {
            if (code < fpServiceMean || code > fpServiceUpper)
                return 7;
            if (f.requestType == kNone || f.requestType >= requestTypeCount)
                return 2;
        }
        break;
    case okQueue:
        if (code != fpLengthLimit && code != fpWaitLimit)
            return 7;
        break;
    default:
        return 1;
    }
    if (f.start < 0.0f)
        return 6;
    return 0;
}

// Returns null for other kinds of object and for a type beyond the channel's laws. The result may
// point into serviceLaws, so it is fetched anew for each use instead of being kept.
DLaw* CQueuingSystem::FactorLaw() {
    CQSObject* object = objects[factor.object].get();
    if (object->kind == okGenerator)
        return &static_cast<CGenerator*>(object)->intervalLaw;
    if (object->kind == okChannel) {
        auto* channel = static_cast<CChannel*>(object);
        // The experiment stores the law it varies, so an absent array is created here.
        if (channel->serviceLaws.empty() && factor.requestType < requestTypeCount)
            channel->serviceLaws.assign(requestTypeCount, DLaw{});
        if (factor.requestType < channel->serviceLaws.size())
            return &channel->serviceLaws[factor.requestType];
    }
    return nullptr;
}

// Must run once before the levels: a second call without RestoreFactor between would save a
// level's value as the original. Zero levels are refused with 5 before anything is changed.
uint8_t CQueuingSystem::PrepareFactor() {
    if (factor.levels == 0)
        return 5;
    // Each response gets one zeroed value per level, and its earlier values are dropped.
    for (auto& response : responses.items)
        response->values.assign(factor.levels, 0.0f);
    const uint8_t p = factor.parameter;
    CQSObject* object = objects[factor.object].get();
    if (p == fpDeviceCount) {
        factor.savedInt = static_cast<CChannel*>(object)->deviceCount;
    } else if (p == fpLengthLimit) {
        auto* queue = static_cast<CQueue*>(object);
        factor.savedInt = int32_t(queue->lengthLimit);
        // The flag is kept as the sign of savedB, which RestoreFactor tests with > 0.
        factor.savedB = queue->lengthLimited ? 1.0f : -1.0f;
        queue->lengthLimited = 1;
    } else if (p == fpWaitLimit) {
        auto* queue = static_cast<CQueue*>(object);
        factor.savedA = queue->waitLimit;
        factor.savedInt = int8_t(queue->waitLimitRule);
        queue->waitLimitRule = wlFixed;
    } else if (DLaw* law = FactorLaw()) {
        // A uniform law holds its two bounds in p1 and p2, so a new mean or deviation moves both
        // and both must be saved.
        const bool uniform = law->kind == lkUniform;
        if (IsMeanCode(p)) {
            factor.savedA = law->p1;
            if (uniform)
                factor.savedB = law->p2;
        } else if (IsDeviationCode(p)) {
            factor.savedB = law->p2;
            if (uniform)
                factor.savedA = law->p1;
        } else if (IsFirstParameterCode(p)) {
            factor.savedA = law->p1;
        } else if (IsSecondParameterCode(p)) {
            factor.savedB = law->p2;
        }
    }
    return 0;
}

void CQueuingSystem::SetLevel(uint8_t level) {
    // Level 0 gives the start itself; with start 2 and step 0.5, level 3 gives 3.5.
    const float v = float(double(level) * double(factor.step) + double(factor.start));
    const uint8_t p = factor.parameter;
    CQSObject* object = objects[factor.object].get();
    if (p == fpDeviceCount) {
        static_cast<CChannel*>(object)->deviceCount = uint8_t(RoundToInt(v));
    } else if (p == fpLengthLimit) {
        static_cast<CQueue*>(object)->lengthLimit = uint32_t(RoundToInt(v));
    } else if (p == fpWaitLimit) {
        static_cast<CQueue*>(object)->waitLimit = v;
    } else if (DLaw* law = FactorLaw()) {
        const bool uniform = law->kind == lkUniform;
        if (IsMeanCode(p)) {
            if (uniform) {
                // The width is taken before p1 is overwritten and stays the same: bounds 2 and 6
                // with a new mean of 10 become 8 and 12.
                const double w = double(law->p2) - double(law->p1);
                law->p1 = float(double(v) - w / 2);
                law->p2 = float(double(v) + w / 2);
            } else {
                law->p1 = v;
            }
        } else if (IsDeviationCode(p)) {
            if (uniform) {
                // The middle is kept and the bounds are set evenly around it: bounds 2 and 6 with
                // deviation 1 become about 2.27 and 5.73.
                const float m = float((double(law->p1) + double(law->p2)) * 0.5);
                law->p1 = float(double(m) - double(v) * kSqrt3);
                law->p2 = float(double(m) + double(v) * kSqrt3);
            } else {
                law->p2 = v;
            }
        } else if (IsFirstParameterCode(p)) {
            law->p1 = v;
        } else if (IsSecondParameterCode(p)) {
            law->p2 = v;
        }
    }
}

void CQueuingSystem::RestoreFactor() {
    const uint8_t p = factor.parameter;
    CQSObject* object = objects[factor.object].get();
    if (p == fpDeviceCount) {
        static_cast<CChannel*>(object)->deviceCount = uint8_t(factor.savedInt);
    } else if (p == fpLengthLimit) {
        auto* queue = static_cast<CQueue*>(object);
        queue->lengthLimit = uint32_t(factor.savedInt);
        queue->lengthLimited = factor.savedB > 0.0f ? 1 : 0;
    } else if (p == fpWaitLimit) {
        auto* queue = static_cast<CQueue*>(object);
        queue->waitLimit = factor.savedA;
        queue->waitLimitRule = uint8_t(factor.savedInt);
    } else if (DLaw* law = FactorLaw()) {
        // SetLevel leaves the law's kind alone, so this takes the same branch as PrepareFactor did
        // and reads only what was saved there.
        const bool uniform = law->kind == lkUniform;
        if (IsMeanCode(p)) {
            law->p1 = factor.savedA;
            if (uniform)
                law->p2 = factor.savedB;
        } else if (IsDeviationCode(p)) {
            law->p2 = factor.savedB;
            if (uniform)
                law->p1 = factor.savedA;
        } else if (IsFirstParameterCode(p)) {
            law->p1 = factor.savedA;
        } else if (IsSecondParameterCode(p)) {
            law->p2 = factor.savedB;
        }
    }
}

SMO_ENGINE_END
