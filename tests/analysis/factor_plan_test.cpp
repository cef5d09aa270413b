/*
 * Checks the reading of typed integers, the limits on the levels of integer factors and the choice
 * of a factor for an object. StepPassesLimit and LimitedStep are tried on bare numbers, and
 * AdjustIntegerFactor on the factor stored in a model, which it changes in place.
 */
#include "analysis/factor_plan.h"

#include <gtest/gtest.h>

#include "engine/queuing_system.h"

namespace {

TEST(FactorPlan, TypedIntegers) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    // Both ends of the int32_t range are accepted and the first value past the upper end is
    // refused. The minimum is written as a subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {"12", true, 12},
        {" -3 ", true, -3},
        {"+7", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"1.5", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1e3", false, 0},
        {"99999999999999999999", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects 99, so finding it afterwards shows that a refused text did not write to
        // the value.
        int32_t value = 99;
        EXPECT_EQ(ParseTypedInteger(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 99);
    }
}

TEST(FactorPlan, IntegerLimitsOfTheStep) {
    // The test adds one step per level to the start: 250 + 10 * 1 = 260 is above 255.
    EXPECT_TRUE(StepPassesLimit(fpDeviceCount, 250.0f, 1.0f, 10));
    EXPECT_FALSE(StepPassesLimit(fpDeviceCount, 250.0f, 1.0f, 5)); // 5 + 250 is not above 255
    EXPECT_FALSE(StepPassesLimit(fpWaitLimit, 1e9f, 1e9f, 100));   // real factors have none
    // Only 5 is left up to 255, and shared among 10 levels that gives no whole step.
    EXPECT_EQ(LimitedStep(fpDeviceCount, 250.0f, 10), 0.0f);
    EXPECT_EQ(LimitedStep(fpDeviceCount, 2.9f, 4), 63.0f); // start truncated: 253 div 4
    // The ceiling here is 2147483647: 127 is left above the start, and 127 div 2 is 63.
    EXPECT_EQ(LimitedStep(fpLengthLimit, 2147483520.0f, 2), 63.0f);
    EXPECT_EQ(LimitedStep(fpDeviceCount, 1.0f, 0), 254.0f); // no levels count as one
}

TEST(FactorPlan, IntegerFactorsGetWholeStartsAndStepsThatStayInRange) {
    struct Case {
        uint8_t code;
        float start, step;
        uint8_t levels;
        float adjustedStart, adjustedStep;
    };
    // The last level lies levels - 1 steps above the start, and only when it passes the limit is
    // the step cut. The cut divides the remaining room by the number of levels: 245 with step 5
    // and 5 levels would end at 265, so the step becomes 10 / 5 = 2 and the last level 253.
    const Case cases[] = {
        // Devices: a start of 1 .. 250, the last level at most 255.
        {fpDeviceCount, 250.0f, 1.0f, 6, 250.0f, 1.0f}, // 250 + 5 reaches 255 exactly
        {fpDeviceCount, 249.6f, 1.0f, 1, 250.0f, 1.0f},
        {fpDeviceCount, 250.4f, 1.0f, 1, 1.0f, 1.0f}, // above 250, even if it rounds to 250
        {fpDeviceCount, 0.9f, 2.4f, 3, 1.0f, 2.0f},
        {fpDeviceCount, 245.0f, 5.0f, 3, 245.0f, 5.0f},   // 245 + 2 * 5 fits exactly
        {fpDeviceCount, 245.0f, 5.0f, 5, 245.0f, 2.0f},   // (255 - 245) / 5 levels
        {fpDeviceCount, 245.0f, 5.0f, 7, 245.0f, 1.0f},   // 10 / 7 + 0.5 truncated
        {fpDeviceCount, 100.0f, 0.4f, 2, 100.0f, 1.0f},   // a step rounded to 0 becomes 1
        {fpDeviceCount, 100.0f, 30.0f, 0, 100.0f, 30.0f}, // no levels: nothing to cut
        // Length limit: up to 2^31 for the start and the last level alike.
        {fpLengthLimit, 2147483648.0f, 1.0f, 1, 2147483648.0f, 1.0f},
        {fpLengthLimit, 1073741824.0f, 1073741824.0f, 2, 1073741824.0f, 1073741824.0f},
        {fpLengthLimit, 1073741824.0f, 1073741824.0f, 3, 1073741824.0f, float(357913941.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " start " << c.start
                                        << " step " << c.step << " levels " << int(c.levels));
        CQueuingSystem model;
        model.AddRequestType("A");
        model.AddChannel("K");
        model.AddQueue("Q");
        // Objects are numbered as added, so the channel is 0 and the queue 1.
        const uint8_t object = c.code == fpDeviceCount ? 0 : 1;
        // The first argument packs the object into the low byte and the factor code from bit 16
        // up. The 0 returned means that the factor was taken, without which the checks below would
        // say nothing.
        ASSERT_EQ(model.SetFactor(object | uint32_t(c.code) << 16, c.start, c.step, c.levels, 63),
                  0);
        // True marks an integer factor, even in rows where start and step stay as they were.
        EXPECT_TRUE(AdjustIntegerFactor(model));
        EXPECT_EQ(model.GetFactor().start, c.adjustedStart);
        EXPECT_EQ(model.GetFactor().step, c.adjustedStep);
        EXPECT_EQ(model.GetFactor().levels, c.levels);
    }
    CQueuingSystem model;
    model.AddQueue("Q");
    model.SetFactor(uint32_t(fpWaitLimit) << 16, 2.5f, 0.5f, 3, 63);
    EXPECT_FALSE(AdjustIntegerFactor(model)); // real factors are left as they are
    EXPECT_EQ(model.GetFactor().start, 2.5f);
}

TEST(FactorPlan, ChannelWithoutAcceptedTypesOffersOnlyTheDevices) {
    CQueuingSystem model;
    model.AddRequestType("A");
    CChannel* channel = model.AddChannel("К");
    // One entry for the one request type, set to not accepted.
    channel->accepted = {0};
    // The mean service time asked for is not on offer without an accepted type, so the choice
    // falls back to the number of devices.
    const FactorChoice choice = ChooseFactor(model, 0, 0, fpServiceMean);
    EXPECT_TRUE(choice.requestTypes.empty());
    EXPECT_EQ(choice.codes, std::vector<uint8_t>{fpDeviceCount});
    EXPECT_EQ(choice.code, fpDeviceCount);
    EXPECT_EQ(choice.requestType, 0);
    EXPECT_TRUE(FactorCodes(model, 7, 0).empty()); // no such object
}

} // namespace
