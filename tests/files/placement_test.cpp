#include "files/model_file.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/queuing_system.h"
#include "stat/random_stat.h"

namespace {

TEST(PlaceUnplacedObjects, DrawsPositionsAsTheFirstDrawingDoes) {
    CQueuingSystem model;
    model.AddGenerator("Г")->x = 0; // y stays 1
    CQSObject* both = model.AddDispose("С");
    both->x = 0;
    both->y = 0;
    CQSObject* placed = model.AddDispose("П");
    placed->x = 7;
    placed->y = 9;
    CQSObject* onlyY = model.AddQueue("Н");
    onlyY->x = 3;
    onlyY->y = 0;

    // The first values of the random source from its start state.
    uint32_t state = 22695478u;
    auto next = [&state] {
        state = state * 22695477u + 1u;
        return std::max(1, int32_t(double((state >> 16) & 0x7FFF) / 32767.0 * 500.0));
    };
    const int32_t first = next(), second = next(), third = next(), fourth = next();
    ResetRandomSource();
    PlaceUnplacedObjects(model);
    EXPECT_EQ(model.Object(0)->x, first);
    EXPECT_EQ(model.Object(0)->y, 1);
    EXPECT_EQ(model.Object(1)->x, second);
    EXPECT_EQ(model.Object(1)->y, third);
    EXPECT_EQ(model.Object(2)->x, 7);
    EXPECT_EQ(model.Object(2)->y, 9);
    EXPECT_EQ(model.Object(3)->x, 3);
    EXPECT_EQ(model.Object(3)->y, fourth);
    // Nothing is left unplaced, so a second drawing takes nothing from the random source.
    const int before = RandomInt();
    ResetRandomSource();
    for (int k = 0; k < 4; ++k) {
        RandomInt();
    }
    PlaceUnplacedObjects(model);
    EXPECT_EQ(RandomInt(), before);
}

} // namespace
