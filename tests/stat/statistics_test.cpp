#include "stat/statistics.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/queuing_system.h"

namespace {

TEST(ChiSquareTable, CriticalValuesOnlyForOneToThirtyDegrees) {
    EXPECT_EQ(CriticalValue05(1), 3.8f);
    EXPECT_EQ(CriticalValue05(7), 14.1f);
    EXPECT_EQ(CriticalValue05(8), 15.5f);
    EXPECT_EQ(CriticalValue05(12), 21.0f);
    EXPECT_EQ(CriticalValue05(30), 43.8f);
    for (const int df : {-1, 0, 31, 100}) {
        EXPECT_FALSE(CriticalValue05(df).has_value()) << df;
    }
    for (size_t i = 1; i < ChiSquareCritical05.size(); ++i) {
        EXPECT_LT(ChiSquareCritical05[i - 1], ChiSquareCritical05[i]) << i;
    }
}

TEST(ChiSquareTable, DegreesOfFreedomByLawKind) {
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkDeterministic, 10), 8);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkExponential, 10), 8);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkUniform, 10), 7);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkNormal, 10), 7);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkNormal, 3), 0);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkExponential, 32), 30);
}

TEST(ChiSquareVerdictText, EqualityAccepts) {
    const ChiSquareVerdict atCritical = MakeChiSquareVerdict(14.1f, 7);
    ASSERT_TRUE(atCritical.critical.has_value());
    EXPECT_TRUE(atCritical.accepted);
    EXPECT_EQ(atCritical.text, "Наблюдаемое значение хи-квадрат - 14.1\n"
                               "Критическое значение хи-квадрат - 14.1\n"
                               "Гипотезу можно принять с уровнем значимости 0,05.");

    const ChiSquareVerdict above = MakeChiSquareVerdict(std::nextafter(15.5f, 100.0f), 8);
    EXPECT_FALSE(above.accepted);
    EXPECT_EQ(above.text, "Наблюдаемое значение хи-квадрат - 15.5\n"
                          "Критическое значение хи-квадрат - 15.5\n"
                          "Гипотеза неверна с уровнем значимости 0,05.");
}

TEST(ChiSquareVerdictText, OutsideTheTableOnlyTheObservedValue) {
    for (const int df : {0, -2, 31}) {
        const ChiSquareVerdict verdict = MakeChiSquareVerdict(2.5f, df);
        EXPECT_FALSE(verdict.critical.has_value());
        EXPECT_EQ(verdict.text, "Наблюдаемое значение хи-квадрат - 2.5") << df;
    }
}

struct ValidityRow {
    DLaw law;
    bool valid;
};

TEST(LawValidity, RulesOfTheLawDialog) {
    const ValidityRow rows[] = {
        {{lkDeterministic, 0.0f, 0.0f}, true}, {{lkUniform, 1.0f, 2.0f}, true},
        {{lkUniform, 2.0f, 2.0f}, false},      {{lkUniform, 3.0f, 2.0f}, false},
        {{lkUniform, 0.0f, 0.00002f}, true},   {{lkUniform, 0.0f, 0.000009f}, false},
        {{lkExponential, 0.5f, 0.0f}, true},   {{lkExponential, 0.0f, 0.0f}, false},
        {{lkExponential, -1.0f, 0.0f}, false}, {{lkNormal, 1.0f, 0.1f}, true},
        {{lkNormal, 1.0f, 0.0f}, false},       {{7, 1.0f, 1.0f}, false},
    };
    for (const ValidityRow& row : rows) {
        EXPECT_EQ(LawIsValid(row.law), row.valid)
            << int(row.law.kind) << ' ' << row.law.p1 << ' ' << row.law.p2;
    }
}

TEST(LawVarianceTable, ByKind) {
    EXPECT_EQ(LawVariance({lkDeterministic, 5.0f, 3.0f}), 0.0f);
    EXPECT_EQ(LawVariance({lkUniform, 1.0f, 4.0f}), 0.75f);
    EXPECT_EQ(LawVariance({lkExponential, 2.0f, 0.0f}), 0.25f);
    EXPECT_EQ(LawVariance({lkNormal, 1.0f, 2.0f}), 4.0f);
    EXPECT_EQ(LawVariance({9, 1.0f, 2.0f}), 0.0f);
}

class HypothesisTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        histogram.intervals = 10;
        histogram.lower = 0.0f;
        histogram.upper = 10.0f;
        histogram.Prepare();
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j <= i % 4; ++j) {
                histogram.AddValue(static_cast<float>(i) + 0.5f);
            }
        }
    }

    CFDistribution histogram;
};

TEST_F(HypothesisTestFixture, UsesTheHistogramsStatisticAndTheLawsDegrees) {
    const DLaw normal{lkNormal, 5.0f, 2.0f};
    const std::optional<HypothesisTest> test = TestHypothesis(histogram, normal);
    ASSERT_TRUE(test.has_value());
    std::vector<float> expected(10, 0.0f);
    EXPECT_EQ(test->chiSquare, histogram.ChiSquare(normal, expected.data()));
    EXPECT_EQ(test->expected, expected);
    EXPECT_EQ(test->degreesOfFreedom, 7);
    EXPECT_EQ(test->verdict.critical, 14.1f);
    EXPECT_EQ(test->verdict.accepted, test->chiSquare <= 14.1f);

    const std::optional<HypothesisTest> exponential =
        TestHypothesis(histogram, DLaw{lkExponential, 0.2f, 0.0f});
    ASSERT_TRUE(exponential.has_value());
    EXPECT_EQ(exponential->degreesOfFreedom, 8);
    EXPECT_EQ(exponential->verdict.critical, 15.5f);
}

TEST_F(HypothesisTestFixture, InvalidLawIsRefused) {
    EXPECT_FALSE(TestHypothesis(histogram, DLaw{lkExponential, 0.0f, 0.0f}).has_value());
    EXPECT_FALSE(TestHypothesis(histogram, DLaw{lkUniform, 3.0f, 3.0f}).has_value());
}

TEST(HypothesisTestEmpty, EmptyHistogramReportsZero) {
    CFDistribution histogram;
    histogram.intervals = 3;
    histogram.Prepare();
    const std::optional<HypothesisTest> test = TestHypothesis(histogram, DLaw{lkNormal, 1, 1});
    ASSERT_TRUE(test.has_value());
    EXPECT_EQ(test->chiSquare, 0.0f);
    EXPECT_EQ(test->verdict.text, "Наблюдаемое значение хи-квадрат - 0");
}

} // namespace

namespace {

class RunLengthTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.AddRequestType("A");
        model.AddRequestType("B");
        generator = model.AddGenerator("G");
        generator->intervalLaw = DLaw{lkExponential, 1.0f, 0.0f};
        channel = model.AddChannel("K");
        queue = model.AddQueue("Q");
        model.AddDispose("D");
    }

    int32_t Requests(float t = 1.95f, float e = 0.01f) const {
        return ConfidenceRunLength(t, e, model).requests;
    }

    CQueuingSystem model;
    CGenerator* generator = nullptr;
    CChannel* channel = nullptr;
    CQueue* queue = nullptr;
};

TEST_F(RunLengthTest, MostVariableLawDecides) {
    EXPECT_EQ(Requests(), 38025);
    channel->serviceLaws[1] = DLaw{lkNormal, 3.0f, 2.0f};
    EXPECT_EQ(Requests(), 152100);
    // A type the channel does not serve does not count.
    channel->accepted[1] = 0;
    EXPECT_EQ(Requests(), 38025);
    // The batch law is visited as well: uniform [0, 12] has variance 12.
    generator->batchLaw = DLaw{lkUniform, 0.0f, 12.0f};
    EXPECT_EQ(Requests(), 456300);
}

TEST_F(RunLengthTest, QueueLimitLawsCountOnlyForTheRandomRule) {
    queue->waitLimitLaws.assign(2, DLaw{});
    queue->waitLimitLaws[0] = DLaw{lkNormal, 5.0f, 3.0f};
    queue->waitLimitRule = wlFixed;
    EXPECT_EQ(Requests(), 38025);
    queue->waitLimitRule = wlRandom;
    EXPECT_EQ(Requests(), 342225);
    queue->admitted[0] = 0;
    EXPECT_EQ(Requests(), 38025);
    queue->admitted[0] = 1;
    queue->waitLimitLaws.clear();
    EXPECT_EQ(Requests(), 38025);
}

TEST_F(RunLengthTest, DeterministicModelNeedsOneRequest) {
    generator->intervalLaw = DLaw{lkDeterministic, 2.0f, 0.0f};
    EXPECT_EQ(Requests(), 1);
    CQueuingSystem empty;
    EXPECT_EQ(ConfidenceRunLength(1.95f, 0.01f, empty).requests, 1);
    EXPECT_FALSE(ConfidenceRunLength(1.95f, 0.01f, empty).clamped);
}

TEST_F(RunLengthTest, BeyondTheCountRangeIsClampedAndFlagged) {
    EXPECT_FALSE(ConfidenceRunLength(1.95f, 0.01f, model).clamped);
    for (const float e : {0.00001f, 0.0f}) {
        const RunLength length = ConfidenceRunLength(1.95f, e, model);
        EXPECT_EQ(length.requests, 2147483647) << e;
        EXPECT_TRUE(length.clamped) << e;
    }
    // A zero precision with only deterministic laws asks for nothing.
    generator->intervalLaw = DLaw{lkDeterministic, 2.0f, 0.0f};
    EXPECT_EQ(ConfidenceRunLength(1.95f, 0.0f, model).requests, 1);
}

} // namespace
