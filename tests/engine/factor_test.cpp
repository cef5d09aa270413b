/*
 * Checks experiments that run a model once per level of one factor, a parameter of a generator,
 * channel or queue. A plan is set with SetFactor; PrepareFactor, SetLevel and RestoreFactor then
 * go in that order, and Run does the whole round itself, filling one value per level in each
 * response. The cases check the values written at a level, the return of the old ones afterwards,
 * and the codes that refuse a bad plan.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "test_models.h"

namespace {

// G (uniform intervals on [0, 2]) -> K (service 10, 7 devices) -> D; refused requests go to
// the refusal dispose.
class FactorModel : public TestModel {
public:
    FactorModel() {
        g = Generator("G", Uni(0.0f, 2.0f));
        g->batchLaw = Det(3.0f);
        k = Channel("K", Det(10.0f));
        k->deviceCount = 7;
        // Q stays unlinked: it only gives the queue parameters an object, and no request reaches
        // it.
        q = m.AddQueue("Q");
        d = m.AddDispose("D");
        Link(g, k);
        Link(k, d);
        StopByCount(2); // one event of three requests
        // Makes Run go through the levels of the plan; RunOnce still makes a single plain run.
        m.factorRun = 1;
    }
    void Plan(uint8_t object, uint8_t parameter, float start, float step, uint8_t levels,
              uint8_t type = kNone) {
        // The first argument packs the object in its low byte, the request type in the next and
        // the parameter in the third. Mask 63 sets all six parts of the plan. A failed ASSERT
        // leaves only Plan, and the test itself goes on.
        ASSERT_EQ(m.SetFactor(uint32_t(object) | uint32_t(type) << 8 | uint32_t(parameter) << 16,
                              start, step, levels, 63),
                  0);
    }
    CGenerator* g;
    CChannel* k;
    CQueue* q;
    CDispose* d;
};

TEST(FactorTest, IntervalMeanAndDeviationOfAUniformLaw) {
    FactorModel t;
    // A new mean shifts the law and keeps its width: [0, 2] has half-width 1, so mean 5 gives [4,
    // 6].
    t.Plan(t.g->index, fpIntervalMean, 5.0f, 1.0f, 2);
    ASSERT_EQ(t.m.PrepareFactor(), 0);
    t.m.SetLevel(0);
    EXPECT_EQ(t.g->intervalLaw.p1, 4.0f);
    EXPECT_EQ(t.g->intervalLaw.p2, 6.0f);
    t.m.RestoreFactor();
    EXPECT_EQ(t.g->intervalLaw.p1, 0.0f);
    EXPECT_EQ(t.g->intervalLaw.p2, 2.0f);

    // A new deviation keeps the mean and changes the width. A uniform law's deviation is its
    // half-width divided by the root of 3, so deviation 1 around mean 1 gives 1 - 1.732 and 1 +
    // 1.732; the lower bound may fall below zero.
    t.Plan(t.g->index, fpIntervalDeviation, 1.0f, 1.0f, 2);
    t.m.PrepareFactor();
    t.m.SetLevel(0);
    EXPECT_EQ(t.g->intervalLaw.p1, float(1.0 - std::sqrt(3.0)));
    EXPECT_EQ(t.g->intervalLaw.p2, float(1.0 + std::sqrt(3.0)));
    t.m.RestoreFactor();
    EXPECT_EQ(t.g->intervalLaw.p1, 0.0f);
    EXPECT_EQ(t.g->intervalLaw.p2, 2.0f);

    t.Plan(t.g->index, fpIntervalMean, 5.0f, 1.0f, 3);
    EXPECT_EQ(t.m.Run(), 0);
    EXPECT_EQ(t.g->intervalLaw.p1, 0.0f);
    EXPECT_EQ(t.g->intervalLaw.p2, 2.0f);
    EXPECT_EQ(t.m.GetUsedFactor().levels, 3);
    EXPECT_EQ(t.m.responses.levels, 3);
}

TEST(FactorTest, DeviceCountLevelsRunWithOneTwoAndThreeDevices) {
    FactorModel t;
    t.Plan(t.k->index, fpDeviceCount, 1.0f, 1.0f, 3);
    CDependInfo* served = t.m.AddResponse(t.k->index, kNone, 0);
    CDependInfo* refused = t.m.AddResponse(t.refusal->index, kNone, 0);
    // The three requests arrive together and service takes 10, so with n devices n are served and
    // 3 - n refused.
    EXPECT_EQ(t.m.Run(), 0);
    EXPECT_EQ(served->values, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(refused->values, (std::vector<float>{2.0f, 1.0f, 0.0f}));
    EXPECT_EQ(t.k->deviceCount, 7);
    EXPECT_EQ(t.m.resultsPresent, 0);
}

TEST(FactorTest, QueueLimitsComeBackAfterTheExperiment) {
    FactorModel t;
    t.q->lengthLimit = 4;
    t.q->lengthLimited = 0;
    t.q->waitLimitRule = wlRandom;
    t.q->waitLimit = 2.5f;
    t.Plan(t.q->index, fpLengthLimit, 1.0f, 1.0f, 2);
    t.m.PrepareFactor();
    // Level 1 is start + 1 * step = 2. Setting a length limit also switches lengthLimited on, so
    // both fields have to be restored.
    t.m.SetLevel(1);
    EXPECT_EQ(t.q->lengthLimit, 2u);
    EXPECT_EQ(t.q->lengthLimited, 1);
    t.m.RestoreFactor();
    EXPECT_EQ(t.q->lengthLimit, 4u);
    EXPECT_EQ(t.q->lengthLimited, 0);

    t.Plan(t.q->index, fpWaitLimit, 3.0f, 0.5f, 2);
    t.m.PrepareFactor();
    // 3 + 1 * 0.5 = 3.5. The level also turns the random rule into a fixed one, which has to come
    // back with the old limit.
    t.m.SetLevel(1);
    EXPECT_EQ(t.q->waitLimit, 3.5f);
    EXPECT_EQ(t.q->waitLimitRule, wlFixed);
    t.m.RestoreFactor();
    EXPECT_EQ(t.q->waitLimit, 2.5f);
    EXPECT_EQ(t.q->waitLimitRule, wlRandom);
}

TEST(FactorTest, ZeroLevelsRunNothingAndChangeNoParameter) {
    FactorModel t;
    t.Plan(t.k->index, fpDeviceCount, 1.0f, 1.0f, 0);
    CDependInfo* response = t.m.AddResponse(t.k->index, kNone, 0);
    EXPECT_EQ(t.m.Run(), 0);
    EXPECT_TRUE(response->values.empty());
    EXPECT_EQ(t.k->deviceCount, 7);
    // The counts are still empty because not even one run was initialised.
    EXPECT_TRUE(t.k->inputCounts.empty());
}

TEST(FactorTest, TheRandomSequenceContinuesAcrossLevels) {
    FactorModel t;
    t.g->intervalLaw = Expo(1.0f);
    t.g->batchLaw = Det(1.0f);
    t.StopByCount(50);
    // With step 0 both levels have intensity 1, so only the random draws can make their results
    // differ.
    t.Plan(t.g->index, fpIntervalIntensity, 1.0f, 0.0f, 2);
    CDependInfo* time = t.m.AddResponse(kNone, kNone, 25);
    ResetRandomSource();
    t.m.Run();
    // Replays the same draws in two plain runs with no reset between them; their end times must
    // equal the values of the two levels.
    ResetRandomSource();
    t.m.RunOnce();
    const float first = t.m.now;
    t.m.RunOnce();
    EXPECT_EQ(time->values, (std::vector<float>{first, t.m.now}));
    EXPECT_NE(time->values[0], time->values[1]);
}

struct CheckCase {
    int object; // -1: none
    uint8_t parameter;
    uint8_t type;
    float start;
    uint8_t code;
};

// Readable test names.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << "object " << c.object << " parameter " << +c.parameter << " type " << +c.type
        << " start " << c.start;
}

class CheckFactorTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckFactorTest, ExperimentRefusesABadFactorBeforeChangingAnything) {
    FactorModel t;
    const CheckCase& c = GetParam();
    CQSObject* objects[] = {t.g, t.k, t.q, t.d};
    // The plan is written directly, as SetFactor would itself refuse some of these values and
    // leave nothing for Run to check.
    t.m.factor.object = c.object < 0 ? kNone : objects[c.object]->index;
    t.m.factor.parameter = c.parameter;
    t.m.factor.requestType = c.type;
    t.m.factor.start = c.start;
    EXPECT_EQ(t.m.CheckFactor(), c.code);
    EXPECT_EQ(t.m.Run(), c.code);
    // A refused plan is not recorded as the used one.
    EXPECT_EQ(t.m.usedFactor.object, c.code ? kNone : t.m.factor.object);
}

// Objects 0 to 3 are G, K, Q and D. Code 1 means no object or a dispose, 2 a request type that is
// absent or not in the model, 6 a negative start, and 7 a parameter that does not fit the object.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckFactorTest,
    ::testing::Values(CheckCase{-1, 0, kNone, 1.0f, 1}, CheckCase{3, 0, kNone, 1.0f, 1},
                      CheckCase{0, 0, kNone, 1.0f, 7}, CheckCase{0, 7, kNone, 1.0f, 0},
                      CheckCase{0, 8, kNone, 1.0f, 7}, CheckCase{1, 8, kNone, 1.0f, 2},
                      CheckCase{1, 8, 1, 1.0f, 2}, CheckCase{1, 12, 0, 1.0f, 0},
                      CheckCase{1, 3, 0, 1.0f, 7}, CheckCase{2, 2, kNone, 1.0f, 0},
                      CheckCase{2, 3, kNone, 1.0f, 7}, CheckCase{2, 200, kNone, 1.0f, 7},
                      CheckCase{1, 0, kNone, -1.0f, 6}));

TEST(FactorTest, SetFactorChangesOnlyTheMaskedParts) {
    FactorModel t;
    // Mask 1 | 8 takes the object and the start. The dispose is reported before the negative
    // start, and neither refused call stores its object.
    EXPECT_EQ(t.m.SetFactor(t.d->index, -1.0f, 0.0f, 0, 1 | 8), 1);
    EXPECT_EQ(t.m.SetFactor(t.k->index, -1.0f, 0.0f, 0, 1 | 8), 6);
    EXPECT_EQ(t.m.GetFactor().object, kNone);
    // The packed value carries type 1 and parameter 10, but the mask takes only object, parameter
    // and step. Type, start and levels keep their old values, so start stays 1 rather than 2 and
    // levels 8 rather than 4.
    EXPECT_EQ(t.m.SetFactor(t.k->index | 0x0A0100u, 2.0f, 0.5f, 4, 1 | 4 | 16), 0);
    const FactorPlan f = t.m.GetFactor();
    EXPECT_EQ(f.object, t.k->index);
    EXPECT_EQ(f.requestType, kNone);
    EXPECT_EQ(f.parameter, 10);
    EXPECT_EQ(f.start, 1.0f);
    EXPECT_EQ(f.step, 0.5f);
    EXPECT_EQ(f.levels, 8);
}

} // namespace
