// The confidence-interval run length, t^2 sigma^2 / e^2 cut to whole requests, pinned to
// products worked out by hand for laws whose variance and factor are exact or nearly so.
#include <gtest/gtest.h>

#include "analysis/run_length.h"
#include "engine/queuing_system.h"

namespace {

struct CutCase {
    const char* name;
    float t;
    float e;
    DLaw law; // the generator's interval law; the batch law is constant
    int32_t requests;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class RunLengthCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(RunLengthCut, IsTheProductCutToAWholeNumber) {
    const CutCase& c = GetParam();
    CQueuingSystem model;
    model.AddRequestType("A");
    CGenerator* generator = model.AddGenerator("G");
    generator->intervalLaw = c.law;
    model.AddDispose("D");
    const RunLength length = ConfidenceRunLength(c.t, c.e, model);
    EXPECT_EQ(length.requests, c.requests);
    EXPECT_FALSE(length.clamped);
}

INSTANTIATE_TEST_SUITE_P(
    Laws, RunLengthCut,
    ::testing::Values(
        // 1.5^2 / 0.5^2 = 9 times the variance.
        CutCase{"NormalSpread", 1.5f, 0.5f, {lkNormal, 0.0f, 1.75f}, 27},   // 9 * 3.0625 = 27.5625
        CutCase{"Uniform", 1.5f, 0.5f, {lkUniform, 0.0f, 3.0f}, 6},         // 9 * 9 / 12 = 6.75
        CutCase{"Exponential", 1.5f, 0.5f, {lkExponential, 2.0f, 0.0f}, 2}, // 9 * 1/4 = 2.25
        CutCase{"BelowOne", 1.5f, 0.5f, {lkNormal, 0.0f, 0.25f}, 1},        // 9 * 1/16: at least 1
        CutCase{"Constant", 1.5f, 0.5f, {lkDeterministic, 2.0f, 0.0f}, 1},
        // 1.96^2 / 0.05^2 = 1536.64 for a variance of 1.
        CutCase{"NinetyFivePercent", 1.96f, 0.05f, {lkExponential, 1.0f, 0.0f}, 1536},
        // 2.58^2 / 0.1^2 * 9 = 5990.76.
        CutCase{"NinetyNinePercent", 2.58f, 0.1f, {lkNormal, 5.0f, 3.0f}, 5990},
        // 1.645^2 / 0.2^2 * 1.5^2 / 12 = 12.684...
        CutCase{"NinetyPercent", 1.645f, 0.2f, {lkUniform, 1.0f, 2.5f}, 12}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
