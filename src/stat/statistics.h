// The arithmetic of the chi-square test at significance 0.05 and the variance of a law.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "stat/random_stat.h"

// 0.95 quantiles of the chi-square distribution rounded to one decimal; entry df - 1 for the
// degrees of freedom df = 1..30.
inline constexpr std::array<float, 30> ChiSquareCritical05 = {
    3.8f,  6.0f,  7.8f,  9.5f,  11.1f, 12.6f, 14.1f, 15.5f, 16.9f, 18.3f,
    19.7f, 21.0f, 22.4f, 23.7f, 25.0f, 26.3f, 27.6f, 28.9f, 30.1f, 31.4f,
    32.7f, 33.9f, 35.2f, 36.4f, 37.7f, 38.9f, 40.1f, 41.3f, 42.6f, 43.8f,
};

// The critical value for df degrees of freedom, none outside 1..30.
std::optional<float> CriticalValue05(int df);

// Whether the law may be used, by the rules of the law dialog: uniform b - a >= 0.00001,
// exponential lambda > 0, normal s > 0, deterministic always. A kind outside 0..3 is not valid.
bool LawIsValid(const DLaw& law);

// k - 2 for the deterministic and exponential laws, k - 3 for the uniform and normal laws (and for
// any other kind, which LawIsValid refuses anyway).
int ChiSquareDegreesOfFreedom(uint8_t kind, int intervals);

// The variance of a law; 0 for a deterministic law and for an unknown kind.
float LawVariance(const DLaw& law);
