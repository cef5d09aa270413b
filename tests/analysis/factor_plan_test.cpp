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
        int32_t value = 99;
        EXPECT_EQ(ParseTypedInteger(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 99);
    }
}

TEST(FactorPlan, IntegerLimitsOfTheStep) {
    EXPECT_TRUE(StepPassesLimit(fpDeviceCount, 250.0f, 1.0f, 10));
    EXPECT_FALSE(StepPassesLimit(fpDeviceCount, 250.0f, 1.0f, 5)); // 5 + 250 is not above 255
    EXPECT_FALSE(StepPassesLimit(fpWaitLimit, 1e9f, 1e9f, 100));   // real factors have none
    EXPECT_EQ(LimitedStep(fpDeviceCount, 250.0f, 10), 0.0f);
    EXPECT_EQ(LimitedStep(fpDeviceCount, 2.9f, 4), 63.0f); // start truncated: 253 div 4
    EXPECT_EQ(LimitedStep(fpLengthLimit, 2147483520.0f, 2), 63.0f);
    EXPECT_EQ(LimitedStep(fpDeviceCount, 1.0f, 0), 254.0f); // no levels count as one
}

TEST(FactorPlan, ChannelWithoutAcceptedTypesOffersOnlyTheDevices) {
    CQueuingSystem model;
    model.AddRequestType("A");
    CChannel* channel = model.AddChannel("К");
    channel->accepted = {0};
    const FactorChoice choice = ChooseFactor(model, 0, 0, fpServiceMean);
    EXPECT_TRUE(choice.requestTypes.empty());
    EXPECT_EQ(choice.codes, std::vector<uint8_t>{fpDeviceCount});
    EXPECT_EQ(choice.code, fpDeviceCount);
    EXPECT_EQ(choice.requestType, 0);
    EXPECT_TRUE(FactorCodes(model, 7, 0).empty()); // no such object
}

} // namespace
