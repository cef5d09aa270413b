#include "cli/window_setup.h"

#include <algorithm>
#include <vector>

#include "engine/queuing_system.h"

namespace {

// The law codes offered for a law of this kind; first is the code of the mean (or intensity).
std::vector<uint8_t> LawCodes(uint8_t lawKind, uint8_t mean, uint8_t deviation, uint8_t intensity,
                              uint8_t lower, uint8_t upper) {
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

bool Offered(const std::vector<uint8_t>& codes, uint8_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// x + 0.5 truncated, as the window rounds typed integers.
double Rounded(double x) {
    return double(int64_t(x + 0.5));
}

// Start and step of an integer factor whose values must stay within 1..top (the start within
// 1..startTop).
void AdjustInteger(CQueuingSystem& model, double startTop, double top) {
    const FactorPlan plan = model.GetFactor();
    double start = plan.start;
    start = (start < 1.0 || start > startTop) ? 1.0 : Rounded(start);
    double step = plan.step;
    const double levels = plan.levels;
    if (levels > 0 && (levels - 1.0) * step + start > top) {
        step = double(int64_t((top - start) / levels + 0.5));
    } else {
        step = Rounded(step);
    }
    if (step < 1.0) {
        step = 1.0;
    }
    model.SetFactor(0, float(start), float(step), 0, 8 | 16);
}

} // namespace

void AdjustFactorAsOnOpening(CQueuingSystem& model) {
    const FactorPlan plan = model.GetFactor();
    if (plan.object >= model.ObjectCount()) {
        return;
    }
    const CQSObject* object = model.Object(plan.object);
    uint8_t code = plan.parameter;
    uint8_t requestType = plan.requestType;
    switch (object->kind) {
    case okGenerator: {
        const auto& generator = static_cast<const CGenerator&>(*object);
        const std::vector<uint8_t> codes =
            LawCodes(generator.intervalLaw.kind, fpIntervalMean, fpIntervalDeviation,
                     fpIntervalIntensity, fpIntervalLower, fpIntervalUpper);
        if (!Offered(codes, code)) {
            code = codes.front();
        }
        break;
    }
    case okChannel: {
        const auto& channel = static_cast<const CChannel&>(*object);
        std::vector<uint8_t> acceptedTypes;
        for (uint8_t t = 0; t < model.RequestTypeCount() && t < channel.accepted.size(); ++t) {
            if (channel.accepted[t] != 0) {
                acceptedTypes.push_back(t);
            }
        }
        std::vector<uint8_t> codes{fpDeviceCount};
        if (!acceptedTypes.empty()) {
            if (!Offered(acceptedTypes, requestType)) {
                requestType = acceptedTypes.front();
            }
            if (requestType < channel.serviceLaws.size()) {
                const std::vector<uint8_t> lawCodes = LawCodes(
                    channel.serviceLaws[requestType].kind, fpServiceMean, fpServiceDeviation,
                    fpServiceIntensity, fpServiceLower, fpServiceUpper);
                codes.insert(codes.end(), lawCodes.begin(), lawCodes.end());
            }
        }
        if (!Offered(codes, code)) {
            code = fpDeviceCount;
        }
        break;
    }
    case okQueue:
        if (code != fpLengthLimit && code != fpWaitLimit) {
            code = fpLengthLimit;
        }
        break;
    default:
        // Disposes have no factors: the window shows no object and changes nothing.
        return;
    }
    const uint32_t packed =
        uint32_t(plan.object) | uint32_t(requestType) << 8 | uint32_t(code) << 16;
    model.SetFactor(packed, 0.0f, 0.0f, 0, 1 | 2 | 4);
    if (code == fpDeviceCount) {
        AdjustInteger(model, 250.0, 255.0);
    } else if (code == fpLengthLimit) {
        AdjustInteger(model, 2147483648.0, 2147483648.0);
    }
}

void PlaceUnplacedObjects(CQueuingSystem& model) {
    auto position = [] { return int32_t(double(RandomInt()) / 32767.0 * 500.0); };
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        CQSObject& object = *model.Object(i);
        if (object.x == 0) {
            object.x = position();
        }
        if (object.y == 0) {
            object.y = position();
        }
    }
}
