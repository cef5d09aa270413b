/*
 * Checks the chi-square table, the degrees of freedom, and the validity and variance of each law
 * kind. The degrees computed from a kind and an interval count serve as the index into the table,
 * which answers only for 1 to 30.
 */
#include "stat/statistics.h"

#include <gtest/gtest.h>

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
    // Strict growth catches a mistyped or swapped entry that the spot checks above would miss.
    for (size_t i = 1; i < ChiSquareCritical05.size(); ++i) {
        EXPECT_LT(ChiSquareCritical05[i - 1], ChiSquareCritical05[i]) << i;
    }
}

// Intervals minus one, minus the number of law parameters: 10 gives 8 for one parameter and 7 for
// two. A normal law over 3 intervals gives 0, which has no critical value.
TEST(ChiSquareTable, DegreesOfFreedomByLawKind) {
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkDeterministic, 10), 8);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkExponential, 10), 8);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkUniform, 10), 7);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkNormal, 10), 7);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkNormal, 3), 0);
    EXPECT_EQ(ChiSquareDegreesOfFreedom(lkExponential, 32), 30);
}

struct ValidityRow {
    DLaw law;
    bool valid;
};

// A uniform law needs b to exceed a by a small margin: 0.00002 passes, 0.000009 does not.
// Intensity and deviation must be positive.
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
    // The second parameter is ignored here. The uniform row is (4 - 1)^2 / 12 = 0.75.
    EXPECT_EQ(LawVariance({lkDeterministic, 5.0f, 3.0f}), 0.0f);
    EXPECT_EQ(LawVariance({lkUniform, 1.0f, 4.0f}), 0.75f);
    EXPECT_EQ(LawVariance({lkExponential, 2.0f, 0.0f}), 0.25f);
    EXPECT_EQ(LawVariance({lkNormal, 1.0f, 2.0f}), 4.0f);
    EXPECT_EQ(LawVariance({9, 1.0f, 2.0f}), 0.0f);
}

} // namespace
