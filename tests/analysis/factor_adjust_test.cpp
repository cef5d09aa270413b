/*
 * Checks how a factor plan, meaning the object, request type and parameter to vary with a start, a
 * step and a number of levels, is brought into line with the model it belongs to. Each case builds
 * a four-object model with the given laws, writes a raw plan into it, lets AdjustFactorPlan
 * correct it in place and compares every field read back.
 */
#include "analysis/factor_plan.h"

#include <gtest/gtest.h>

#include "engine/queuing_system.h"

namespace {

// Objects: 0 generator, 1 queue, 2 channel accepting only type 1, 3 dispose.
struct Fixture {
    CQueuingSystem model;
    Fixture(uint8_t intervalKind, uint8_t serviceKind) {
        model.AddRequestType("A");
        model.AddRequestType("B");
        model.AddGenerator("Г")->intervalLaw.kind = intervalKind;
        model.AddQueue("Н");
        CChannel* channel = model.AddChannel("К");
        // Type 0 is refused, so a plan for this channel naming type 0 has to move to type 1, the
        // only one whose service law is set here.
        channel->accepted = {0, 1};
        channel->serviceLaws[1].kind = serviceKind;
        model.AddDispose("С");
    }
    // Writes the fields directly, so values out of range reach the adjustment unchanged.
    void Plan(uint8_t object, uint8_t type, uint8_t code, float start, float step, uint8_t levels) {
        model.factor.object = object;
        model.factor.requestType = type;
        model.factor.parameter = code;
        model.factor.start = start;
        model.factor.step = step;
        model.factor.levels = levels;
    }
};

// The object and levels have no wanted value, because the test expects both to stay as given.
struct AdjustCase {
    const char* what;
    uint8_t intervalKind, serviceKind;
    uint8_t object, type, code;
    float start, step;
    uint8_t levels;
    uint8_t wantType, wantCode;
    float wantStart, wantStep;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AdjustCase; without it a failure prints the raw bytes of the struct.
void PrintTo(const AdjustCase& c, std::ostream* os) {
    *os << c.what;
}

class FactorAdjust : public testing::TestWithParam<AdjustCase> {};

TEST_P(FactorAdjust, LeavesThePlanAsTheExperimentWindowShowsIt) {
    const AdjustCase& c = GetParam();
    SCOPED_TRACE(c.what);
    Fixture f(c.intervalKind, c.serviceKind);
    f.Plan(c.object, c.type, c.code, c.start, c.step, c.levels);
    AdjustFactorPlan(f.model);
    const FactorPlan plan = f.model.GetFactor();
    EXPECT_EQ(plan.object, c.object);
    EXPECT_EQ(plan.requestType, c.wantType);
    EXPECT_EQ(plan.parameter, c.wantCode);
    EXPECT_EQ(plan.start, c.wantStart);
    EXPECT_EQ(plan.step, c.wantStep);
    EXPECT_EQ(plan.levels, c.levels);
}

// Counts are rounded to whole numbers: a queue length of 4.4 by 2.5 becomes 4 by 3, and a device
// step of 0.4 becomes 1, not 0. Devices starting at 200 with step 20 and 5 levels would end at
// 280; the 55 left up to 255 are divided by the 5 levels, giving step 11 and a last level of 244.
INSTANTIATE_TEST_SUITE_P(
    Cases, FactorAdjust,
    testing::Values(
        AdjustCase{"exponential interval offers only the intensity", lkExponential, lkUniform, 0,
                   255, fpIntervalMean, 0.5f, 0.25f, 4, 255, fpIntervalIntensity, 0.5f, 0.25f},
        AdjustCase{"uniform interval keeps its upper bound", lkUniform, lkUniform, 0, 255,
                   fpIntervalUpper, 2.0f, 0.5f, 4, 255, fpIntervalUpper, 2.0f, 0.5f},
        AdjustCase{"channel takes the type it accepts", lkUniform, lkUniform, 2, 0, fpServiceUpper,
                   1.5f, 0.5f, 3, 1, fpServiceUpper, 1.5f, 0.5f},
        AdjustCase{"normal service law drops a bound code for the devices", lkUniform, lkNormal, 2,
                   1, fpServiceUpper, 2.0f, 1.0f, 3, 1, fpDeviceCount, 2.0f, 1.0f},
        AdjustCase{"devices round start and step", lkUniform, lkUniform, 2, 1, fpDeviceCount, 2.6f,
                   0.4f, 5, 1, fpDeviceCount, 3.0f, 1.0f},
        AdjustCase{"devices start out of range becomes 1", lkUniform, lkUniform, 2, 1,
                   fpDeviceCount, 300.0f, 2.0f, 5, 1, fpDeviceCount, 1.0f, 2.0f},
        AdjustCase{"devices keep the last level within 255", lkUniform, lkUniform, 2, 1,
                   fpDeviceCount, 200.0f, 20.0f, 5, 1, fpDeviceCount, 200.0f, 11.0f},
        AdjustCase{"queue code outside its two becomes the length", lkUniform, lkUniform, 1, 255,
                   fpIntervalMean, 4.4f, 2.5f, 3, 255, fpLengthLimit, 4.0f, 3.0f},
        AdjustCase{"queue waiting limit is not rounded", lkUniform, lkUniform, 1, 255, fpWaitLimit,
                   0.5f, 0.25f, 3, 255, fpWaitLimit, 0.5f, 0.25f},
        AdjustCase{"a dispose is left alone", lkUniform, lkUniform, 3, 255, fpWaitLimit, 0.5f,
                   0.25f, 3, 255, fpWaitLimit, 0.5f, 0.25f},
        AdjustCase{"no object is left alone", lkUniform, lkUniform, 255, 7, 9, 0.5f, 0.25f, 3, 7, 9,
                   0.5f, 0.25f}),
    [](const testing::TestParamInfo<AdjustCase>& info) {
        // Test names may hold only letters, digits and underscores, so the index is used and not
        // the description with its blanks.
        return "case" + std::to_string(info.index);
    });

} // namespace
