/*
 * Answers small questions about a law and its chi-square test (validity, variance, degrees of
 * freedom, critical value) from the arguments and one constant table, keeping no state.
 */
#include "stat/statistics.h"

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

// With 8 intervals an exponential law gets 6 and a uniform one 5. Three intervals or fewer can
// give zero or less, for which CriticalValue05 returns no value.
int ChiSquareDegreesOfFreedom(uint8_t kind, int intervals) {
    if (kind == lkDeterministic || kind == lkExponential) {
        return intervals - 2;
    }
    return intervals - 3;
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
