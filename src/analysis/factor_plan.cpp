/*
 * Works out which factors an object offers and brings a stored experiment plan into line with
 * them. Adjustment runs in one direction: the plan is read from the model, a request type and then
 * a code are chosen from the offered lists, the choice is written back, and start and step are
 * corrected for integer factors. The model holds the plan between these steps, so the code must be
 * stored before the ranges are corrected. The remaining functions check steps, read typed integers
 * and compute level values.
 */
#include "analysis/factor_plan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "engine/queuing_system.h"

namespace {

// The codes of a law of this kind; the first is the code of the mean (or the intensity).
std::vector<uint8_t> LawCodes(uint8_t lawKind, uint8_t mean, uint8_t deviation, uint8_t intensity,
                              uint8_t lower, uint8_t upper) {
    // The order matters beyond display, because ChooseFactor falls back to the first entry. An
    // exponential law offers only its intensity; a kind not listed gets mean and deviation.
    switch (lawKind) {
    case lkDeterministic:
        return {mean};
    case lkUniform:
        return {mean, deviation, lower, upper};
    case lkExponential:
        return {intensity};
    default:
        return {mean, deviation};
    }
}

bool Contains(const std::vector<uint8_t>& list, uint8_t value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

const CQSObject* FactorObject(const CQueuingSystem& model, uint8_t object) {
    return object < model.ObjectCount() ? model.Object(object) : nullptr;
}

// x + 0.5 truncated, as the window rounds the integer factors.
double Rounded(double x) {
    // Halves go up, so 2.5 gives 3. Negative values differ from std::round, -1.5 giving -1, but
    // the caller replaces a start or step below 1 anyway.
    return std::trunc(x + 0.5);
}

} // namespace

std::vector<uint8_t> FactorRequestTypes(const CQueuingSystem& model, uint8_t object) {
    std::vector<uint8_t> types;
    const CQSObject* found = FactorObject(model, object);
    // The kind must be tested before the static_cast below, which does no check of its own.
    if (found == nullptr || found->kind != okChannel) {
        return types;
    }
    const auto& channel = static_cast<const CChannel&>(*found);
    // Bounded by the list's size as well, so a list shorter than the number of request types is
    // not read past its end.
    for (uint8_t t = 0; t < model.RequestTypeCount() && t < channel.accepted.size(); ++t) {
        if (channel.accepted[t] != 0) {
            types.push_back(t);
        }
    }
    return types;
}

std::vector<uint8_t> FactorCodes(const CQueuingSystem& model, uint8_t object, uint8_t requestType) {
    const CQSObject* found = FactorObject(model, object);
    if (found == nullptr) {
        return {};
    }
    switch (found->kind) {
    case okGenerator:
        return LawCodes(static_cast<const CGenerator&>(*found).intervalLaw.kind, fpIntervalMean,
                        fpIntervalDeviation, fpIntervalIntensity, fpIntervalLower, fpIntervalUpper);
    case okChannel: {
        std::vector<uint8_t> codes{fpDeviceCount};
        const auto& channel = static_cast<const CChannel&>(*found);
        // The service law is requested only for an accepted type; with any other type, the channel
        // offers just its device count.
        if (Contains(FactorRequestTypes(model, object), requestType)) {
            const std::vector<uint8_t> law =
                LawCodes(channel.ServiceLaw(requestType).kind, fpServiceMean, fpServiceDeviation,
                         fpServiceIntensity, fpServiceLower, fpServiceUpper);
            codes.insert(codes.end(), law.begin(), law.end());
        }
        return codes;
    }
    case okQueue:
        return {fpLengthLimit, fpWaitLimit};
    default:
        return {};
    }
}

// The type is settled before the codes, because a channel's codes depend on that type's service
// law. If a channel accepts types 0 and 2 and the plan says 3, type 0 is taken; if its law is
// exponential and the plan's code is the mean, the code becomes the device count.
FactorChoice ChooseFactor(const CQueuingSystem& model, uint8_t object, uint8_t requestType,
                          uint8_t code) {
    FactorChoice choice;
    choice.requestTypes = FactorRequestTypes(model, object);
    choice.requestType = requestType;
    // An empty list means there is nothing to choose from, and the plan's type stays, as for
    // generators and queues.
    if (!choice.requestTypes.empty() && !Contains(choice.requestTypes, requestType)) {
        choice.requestType = choice.requestTypes.front();
    }
    choice.codes = FactorCodes(model, object, choice.requestType);
    choice.code = code;
    if (!choice.codes.empty() && !Contains(choice.codes, code)) {
        choice.code = choice.codes.front();
    }
    return choice;
}

void ApplyFactorChoice(CQueuingSystem& model, uint8_t object, const FactorChoice& choice) {
    // Object in the low byte, request type in the next, code in the third: object 2, type 1, code
    // 3 pack to 0x030102.
    const uint32_t packed =
        uint32_t(object) | uint32_t(choice.requestType) << 8 | uint32_t(choice.code) << 16;
    // The mask names the three packed parts; start, step and levels are passed as zeros outside
    // it. The ranges are corrected only when SetFactor returns 0.
    if (model.SetFactor(packed, 0.0f, 0.0f, 0, 1 | 2 | 4) == 0) {
        AdjustIntegerFactor(model);
    }
}

// Reads the code from the model's plan, so it has to run after a new code is stored. For devices
// with start 10, step 100 and 5 levels, the last level would be 410, so the step becomes 245 / 5 =
// 49 and the last level 206.
bool AdjustIntegerFactor(CQueuingSystem& model) {
    const FactorPlan plan = model.GetFactor();
    const double top = IntegerFactorLimit(plan.parameter);
    if (top == 0.0) {
        return false;
    }
    const double startTop = plan.parameter == fpDeviceCount ? 250.0 : top;
    double start = plan.start;
    start = (start < 1.0 || start > startTop) ? 1.0 : Rounded(start);
    double step = plan.step;
    const double levels = plan.levels;
    // The last level lies levels - 1 steps above the start. Testing for positive levels first also
    // keeps the division below from dividing by zero.
    if (levels > 0 && (levels - 1.0) * step + start > top) {
        step = Rounded((top - start) / levels);
    } else {
        step = Rounded(step);
    }
    if (step < 1.0) {
        step = 1.0;
    }
    model.SetFactor(0, float(start), float(step), 0, 8 | 16);
    return true;
}

void AdjustFactorPlan(CQueuingSystem& model) {
    // A copy, so the values passed on below stay the same while SetFactor changes the model's
    // plan.
    const FactorPlan plan = model.GetFactor();
    const CQSObject* object = FactorObject(model, plan.object);
    if (object == nullptr || object->kind == okDispose) {
        return;
    }
    ApplyFactorChoice(model, plan.object,
                      ChooseFactor(model, plan.object, plan.requestType, plan.parameter));
}

// Zero doubles as the mark of a real-valued code; AdjustIntegerFactor and StepPassesLimit both
// test for it.
double IntegerFactorLimit(uint8_t code) {
    if (code == fpDeviceCount) {
        return 255.0;
    }
    if (code == fpLengthLimit) {
        return 2147483648.0;
    }
    return 0.0;
}

float LimitedStep(uint8_t code, float start, int levels) {
    // Every code but the device count gets the queue length's top, so callers should pass only
    // integer codes. As a float 2147483647 becomes 2147483648, which StepPassesLimit still
    // accepts.
    const int64_t top = code == fpDeviceCount ? 255 : 2147483647;
    return float((top - int64_t(start)) / int64_t(std::max(levels, 1)));
}

// Counts one step more than AdjustIntegerFactor does. For devices with start 5 and 5 levels, step
// 50 reaches exactly 255 and does not pass, while 51 reaches 260 and does.
bool StepPassesLimit(uint8_t code, float start, float step, int levels) {
    const double top = IntegerFactorLimit(code);
    return top != 0.0 && double(levels) * double(step) + double(start) > top;
}

bool ParseTypedInteger(const std::string& text, int32_t& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    // std::isspace is undefined for negative values, which bytes of non-ASCII text can have, hence
    // the cast.
    auto blank = [&](std::size_t at) { return std::isspace(static_cast<unsigned char>(text[at])); };
    while (i < n && blank(i)) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    int64_t magnitude = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Tested after each digit, so a long row of digits cannot overflow the 64-bit sum. The
        // extra 1 admits 2147483648, needed for the lowest negative number.
        if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1) {
            return false;
        }
        ++i;
    }
    if (i == digitsStart) {
        return false;
    }
    while (i < n && blank(i)) {
        ++i;
    }
    const int64_t result = negative ? -magnitude : magnitude;
    // Refuses the positive 2147483648 let through above, and any text after the number.
    if (i != n || result > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    value = int32_t(result);
    return true;
}

float FactorLevelValue(const FactorPlan& plan, int level) {
    // Computed in double and rounded to float once, so errors do not build up from level to level.
    // Level 0 is the start itself.
    return float(double(level) * double(plan.step) + double(plan.start));
}

bool FactorRan(const CQueuingSystem& model) {
    // Looks at the used factor, not at the plan GetFactor returns. One response with values is
    // then enough.
    if (model.GetUsedFactor().levels == 0) {
        return false;
    }
    for (uint32_t i = 0; i < model.ResponseCount(); ++i) {
        if (!model.Response(i)->values.empty()) {
            return true;
        }
    }
    return false;
}
