// The confidence-interval rule for the length of a run, from the laws of the model.
#pragma once

#include <cstdint>

class CQueuingSystem;

struct RunLength {
    int32_t requests = 1;
    bool clamped = false; // the rule asked for more than 2147483647 requests
};

// Number of arrived requests that a run must last so that means are estimated with the precision
// e at the quantile t: n = t^2 * sigma^2 / e^2 for the most variable law of the model, at least 1.
// A product beyond 2147483647 (the largest count the arrival-limit field reads back) is clamped
// to it and flagged.
RunLength ConfidenceRunLength(float t, float e, const CQueuingSystem& model);
