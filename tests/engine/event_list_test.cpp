#include <gtest/gtest.h>

#include <ostream>

#include "engine/queuing_system.h"

namespace {

// Generators with a mix are listed by Init; those without join only through AddEvent.
class EventListTest : public ::testing::Test {
protected:
    // times[i] < 0 makes object i a generator without a mix.
    void Build(std::initializer_list<float> times) {
        objects.clear();
        for (float t : times) {
            auto generator = std::make_unique<CGenerator>();
            generator->nextTime = t < 0 ? 0.0f : t;
            if (t >= 0) {
                generator->types = {0};
                generator->typeProbs = {1.0f};
                generator->typeCount = 1;
            }
            objects.push_back(std::move(generator));
        }
        list.Init(uint8_t(objects.size()), objects.data());
    }
    void SetTime(uint8_t i, float t) { static_cast<CGenerator&>(*objects[i]).nextTime = t; }
    // Listed objects from head to tail, checking both directions of the ring.
    std::vector<int> Order() const {
        std::vector<int> order;
        uint8_t c = list.head;
        for (;;) {
            order.push_back(c);
            EXPECT_EQ(list.Prev(list.Next(c)), c);
            if (c == list.tail)
                break;
            c = list.Next(c);
            if (order.size() > objects.size())
                break;
        }
        EXPECT_EQ(list.Next(list.tail), list.head);
        return order;
    }

    std::vector<std::unique_ptr<CQSObject>> objects;
    CEventList list;
};

TEST_F(EventListTest, InitOrdersGeneratorsAndKeepsIndexOrderForEqualTimes) {
    Build({5.0f, 2.0f, -1.0f, 2.0f, 0.0f});
    EXPECT_EQ(list.active, 1);
    EXPECT_EQ(Order(), (std::vector<int>{4, 1, 3, 0}));
    EXPECT_FALSE(list.Listed(2));
    EXPECT_EQ(list.Head(), objects[4].get());
}

TEST_F(EventListTest, NothingListedLeavesTheListInactive) {
    Build({-1.0f, -1.0f});
    EXPECT_EQ(list.active, 0);
}

TEST_F(EventListTest, AddEventGoesAfterEqualTimes) {
    Build({1.0f, 3.0f, -1.0f, -1.0f, -1.0f});
    SetTime(2, 3.0f);
    list.AddEvent(2); // equal to the tail: becomes the tail
    SetTime(3, 1.0f);
    list.AddEvent(3); // equal to the head: goes after it
    SetTime(4, 0.5f);
    list.AddEvent(4); // earlier than every listed time: new head
    EXPECT_EQ(Order(), (std::vector<int>{4, 0, 3, 1, 2}));
}

struct ReplaceHeadCase {
    float newTime;
    std::vector<int> order;
};

// Readable test names.
void PrintTo(const ReplaceHeadCase& c, std::ostream* os) {
    *os << "new time " << c.newTime;
}

class ReplaceHeadTest : public EventListTest,
                        public ::testing::WithParamInterface<ReplaceHeadCase> {};

TEST_P(ReplaceHeadTest, OldHeadGoesAfterEveryTimeNotLater) {
    Build({1.0f, 2.0f, 4.0f});
    SetTime(0, GetParam().newTime);
    list.ReplaceHead();
    EXPECT_EQ(Order(), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceHeadTest,
                         ::testing::Values(ReplaceHeadCase{1.5f, {0, 1, 2}}, // still earliest
                                           ReplaceHeadCase{2.0f, {1, 0, 2}}, // equal to second
                                           ReplaceHeadCase{3.0f, {1, 0, 2}},
                                           ReplaceHeadCase{4.0f, {1, 2, 0}}, // equal to tail
                                           ReplaceHeadCase{9.0f, {1, 2, 0}}));

TEST_F(EventListTest, ReplaceHeadAloneStaysHead) {
    Build({1.0f});
    SetTime(0, 7.0f);
    list.ReplaceHead();
    EXPECT_EQ(Order(), (std::vector<int>{0}));
}

TEST_F(EventListTest, ReplaceHeadOfObjectMovesTowardsHeadOnly) {
    Build({1.0f, 2.0f, 3.0f, 4.0f});
    SetTime(3, 3.5f); // not below its predecessor: no change
    list.ReplaceHead(3);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
    SetTime(3, 2.0f); // after the last time not later
    list.ReplaceHead(3);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 3, 2}));
    SetTime(2, 0.5f); // the tail moves to the head by turning the ring
    list.ReplaceHead(2);
    EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1, 3}));
    SetTime(1, 0.1f); // from the middle to the head
    list.ReplaceHead(1);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 0, 3}));
}

TEST_F(EventListTest, DelEventUnlinksHeadTailAndMiddle) {
    Build({1.0f, 2.0f, 3.0f, 4.0f});
    list.DelEvent(0);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3}));
    list.DelEvent(3);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2}));
    list.DelEvent(2);
    EXPECT_EQ(Order(), (std::vector<int>{1}));
    EXPECT_FALSE(list.Listed(0));
    EXPECT_EQ(list.active, 1);
}

} // namespace
