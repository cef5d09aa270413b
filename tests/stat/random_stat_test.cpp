#include "stat/random_stat.h"

#include <gtest/gtest.h>

TEST(RandomSource, FirstValuesAfterStart) {
    ResetRandomSource();
    const int expected[] = {130, 10982, 1090, 11656, 7117};
    for (int v : expected)
        EXPECT_EQ(RandomInt(), v);
}
