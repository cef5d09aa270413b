#include "analysis/axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace {

// Values often come from floats (0.6f is 0.60000002): a value this close to a multiple of the
// step, relative to the step, counts as that multiple.
constexpr double kSlack = 1e-6;

} // namespace

double RoundTickStep(double span, int maxSteps) {
    if (!(span > 0.0) || !std::isfinite(span)) {
        return 1.0;
    }
    const double raw = span / double(std::max(maxSteps, 1));
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double mantissa : {1.0, 2.0, 5.0}) {
        if (mantissa * power >= raw * (1.0 - kSlack)) {
            return mantissa * power;
        }
    }
    return 10.0 * power;
}

double TickFloor(double value, double step) {
    return std::floor(value / step + kSlack) * step;
}

double TickCeil(double value, double step) {
    return std::ceil(value / step - kSlack) * step;
}
