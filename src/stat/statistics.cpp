#include "stat/statistics.h"

#include <cmath>

#include "engine/queuing_system.h"
#include "experiment/application_data.h"

std::optional<float> CriticalValue05(int df) {
    if (df < 1 || df > static_cast<int>(ChiSquareCritical05.size())) {
        return std::nullopt;
    }
    return ChiSquareCritical05[static_cast<size_t>(df - 1)];
}

bool LawIsValid(const DLaw& law) {
    switch (law.kind) {
    case lkDeterministic:
        return true;
    case lkUniform:
        return static_cast<double>(law.p2) - law.p1 >= 0.00001;
    case lkExponential:
        return law.p1 > 0.0f;
    case lkNormal:
        return law.p2 > 0.0f;
    default:
        return false;
    }
}

int ChiSquareDegreesOfFreedom(uint8_t kind, int intervals) {
    if (kind == lkDeterministic || kind == lkExponential) {
        return intervals - 2;
    }
    return intervals - 3;
}

ChiSquareVerdict MakeChiSquareVerdict(float chiSquare, int df) {
    ChiSquareVerdict verdict;
    verdict.critical = CriticalValue05(df);
    verdict.text = "Наблюдаемое значение хи-квадрат - " + FormatValue(chiSquare);
    if (verdict.critical) {
        verdict.accepted = chiSquare <= *verdict.critical;
        verdict.text += "\nКритическое значение хи-квадрат - " + FormatValue(*verdict.critical);
        verdict.text += verdict.accepted ? "\nГипотезу можно принять с уровнем значимости 0,05."
                                         : "\nГипотеза неверна с уровнем значимости 0,05.";
    }
    return verdict;
}

std::optional<HypothesisTest> TestHypothesis(const CDistribution& histogram, const DLaw& law) {
    if (!LawIsValid(law)) {
        return std::nullopt;
    }
    HypothesisTest test;
    test.expected.assign(histogram.intervals, 0.0f);
    test.chiSquare =
        histogram.ChiSquare(law, test.expected.empty() ? nullptr : test.expected.data());
    test.degreesOfFreedom = ChiSquareDegreesOfFreedom(law.kind, histogram.intervals);
    test.verdict = MakeChiSquareVerdict(test.chiSquare, test.degreesOfFreedom);
    return test;
}

float LawVariance(const DLaw& law) {
    switch (law.kind) {
    case lkUniform: {
        const double width = static_cast<double>(law.p2) - law.p1;
        return static_cast<float>(width * width / 12.0);
    }
    case lkExponential:
        return static_cast<float>(1.0 / law.p1 / law.p1);
    case lkNormal:
        return static_cast<float>(static_cast<double>(law.p2) * law.p2);
    default:
        return 0.0f;
    }
}

namespace {

// Keeps the largest requirement seen; NaN (an infinite K times a zero variance) asks for nothing.
class RunLengthMaximum {
public:
    explicit RunLengthMaximum(float factor) : k(factor) {}

    void Visit(const DLaw& law) {
        const float g = static_cast<float>(static_cast<double>(k) * LawVariance(law));
        if (g >= 2147483648.0f) {
            largest.requests = 2147483647;
            largest.clamped = true;
        } else if (static_cast<double>(largest.requests) < g) {
            largest.requests = static_cast<int32_t>(g);
        }
    }

    RunLength Result() const {
        RunLength result = largest;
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
                if (type < channel->accepted.size() && type < channel->serviceLaws.size() &&
                    channel->accepted[type] != 0) {
                    maximum.Visit(channel->serviceLaws[type]);
                }
            }
            break;
        }
        case okQueue: {
            const auto* queue = static_cast<const CQueue*>(object);
            if (queue->waitLimitRule != wlRandom) {
                break;
            }
            for (uint8_t type = 0; type < types; ++type) {
                if (type < queue->admitted.size() && type < queue->waitLimitLaws.size() &&
                    queue->admitted[type] != 0) {
                    maximum.Visit(queue->waitLimitLaws[type]);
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
