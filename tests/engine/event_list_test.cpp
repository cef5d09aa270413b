#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "engine/queuing_system.h"
#include "event_list_access.h"

SMO_ENGINE_BEGIN

namespace {

// A generator with its next event at `time`; with a mix, Init lists it.
std::unique_ptr<CGenerator> GeneratorAt(float time, bool withMix = true) {
    auto generator = std::make_unique<CGenerator>();
    generator->nextTime = time;
    if (withMix) {
        generator->types = {0};
        generator->typeProbs = {1.0f};
        generator->typeCount = 1;
    }
    return generator;
}

// Generators with a mix are listed by Init; those without join only through AddEvent. Every case
// runs on both forms of the list: the linked list and the tree that gives its order.
class EventListTest : public ::testing::TestWithParam<bool> {
protected:
    // times[i] < 0 makes object i a generator without a mix.
    void Build(std::initializer_list<float> times) {
        objects.clear();
        for (float t : times)
            objects.push_back(GeneratorAt(t < 0 ? 0.0f : t, t >= 0));
        EventListTestAccess::SetScanLimit(list, GetParam() ? 255 : 0);
        list.Init(uint8_t(objects.size()), objects.data());
    }
    void SetTime(uint8_t i, ModelTime t) { static_cast<CGenerator&>(*objects[i]).nextTime = t; }
    std::vector<int> Order() const {
        const std::vector<uint8_t> order = EventListTestAccess::Order(list);
        if (!order.empty()) {
            EXPECT_EQ(list.HeadIndex(), order[0]);
        }
        return std::vector<int>(order.begin(), order.end());
    }

    std::vector<std::unique_ptr<CQSObject>> objects;
    CEventList list;
};

INSTANTIATE_TEST_SUITE_P(Forms, EventListTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Linked" : "Tree"; });

TEST_P(EventListTest, InitOrdersGeneratorsAndKeepsIndexOrderForEqualTimes) {
    Build({5.0f, 2.0f, -1.0f, 2.0f, 0.0f});
    EXPECT_EQ(list.active, 1);
    EXPECT_EQ(Order(), (std::vector<int>{4, 1, 3, 0}));
    EXPECT_FALSE(EventListTestAccess::Listed(list, 2));
    EXPECT_EQ(list.Head(), objects[4].get());
}

TEST_P(EventListTest, NothingListedLeavesTheListInactive) {
    Build({-1.0f, -1.0f});
    EXPECT_EQ(list.active, 0);
}

TEST_P(EventListTest, AddEventGoesAfterEqualTimes) {
    Build({1.0f, 3.0f, -1.0f, -1.0f, -1.0f});
    SetTime(2, 3.0f);
    list.AddEvent(2); // equal to the tail: becomes the tail
    SetTime(3, 1.0f);
    list.AddEvent(3); // equal to the head: goes after it
    SetTime(4, 0.5f);
    list.AddEvent(4); // earlier than every listed time: new head
    EXPECT_EQ(Order(), (std::vector<int>{4, 0, 3, 1, 2}));
}

// Times apart by less than a float's step are equal in float time and ordered in double time:
// either way the tree's keys order them as the linked list does.
TEST_P(EventListTest, TimesApartByLessThanAFloatStepKeepTheirModelTimeOrder) {
    Build({-1.0f, -1.0f, -1.0f});
    const ModelTime later = ModelTime(1000.0 + 0x1p-30);
    const bool distinct = later > ModelTime(1000.0);
    SetTime(0, later);
    list.AddEvent(0);
    SetTime(1, ModelTime(1000.0));
    list.AddEvent(1);
    SetTime(2, later);
    list.AddEvent(2);
    EXPECT_EQ(Order(), distinct ? (std::vector<int>{1, 0, 2}) : (std::vector<int>{0, 1, 2}));
    // The head moves later by less than a float's step: past the others only in double time.
    SetTime(list.HeadIndex(), ModelTime(1000.0 + 0x1p-29));
    list.ReplaceHead();
    EXPECT_EQ(Order(), distinct ? (std::vector<int>{0, 2, 1}) : (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(list.HeadTime(), distinct ? later : ModelTime(1000.0));
}

TEST_P(EventListTest, OldHeadGoesAfterEveryTimeNotLater) {
    struct Case {
        float newTime;
        std::vector<int> order;
    };
    const Case cases[] = {
        {1.5f, {0, 1, 2}},                    // still earliest
        {2.0f, {1, 0, 2}},                    // equal to second
        {3.0f, {1, 0, 2}}, {4.0f, {1, 2, 0}}, // equal to tail
        {9.0f, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newTime);
        Build({1.0f, 2.0f, 4.0f});
        SetTime(0, c.newTime);
        list.ReplaceHead();
        EXPECT_EQ(Order(), c.order);
    }
}

TEST_P(EventListTest, ReplaceHeadAloneStaysHead) {
    Build({1.0f});
    SetTime(0, 7.0f);
    list.ReplaceHead();
    EXPECT_EQ(Order(), (std::vector<int>{0}));
}

TEST_P(EventListTest, ReplaceHeadOfObjectMovesTowardsHeadOnly) {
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

TEST_P(EventListTest, DelEventUnlinksHeadTailAndMiddle) {
    Build({1.0f, 2.0f, 3.0f, 4.0f});
    list.DelEvent(0);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3}));
    list.DelEvent(3);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2}));
    list.DelEvent(2);
    EXPECT_EQ(Order(), (std::vector<int>{1}));
    EXPECT_FALSE(EventListTestAccess::Listed(list, 0));
    EXPECT_EQ(list.active, 1);
}

// Times that are not numbers break the order the tree relies on; the list goes on as the linked
// list, whose scans compare them as they always did (NaN is neither later nor earlier).
TEST_P(EventListTest, TimesThatAreNotNumbersKeepTheLinkedListOrder) {
    Build({1.0f, 2.0f, 3.0f, -1.0f, -1.0f});
    SetTime(3, std::nanf(""));
    list.AddEvent(3); // the tail is not later: becomes the tail
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
    SetTime(4, 2.5f);
    list.AddEvent(4); // the NaN tail is not later either
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));
    SetTime(2, 0.5f); // earlier than all before it: the new head
    list.ReplaceHead(2);
    EXPECT_EQ(Order(), (std::vector<int>{2, 0, 1, 3, 4}));
    SetTime(2, 2.0f); // the scan from the tail stops at NaN, so 2 goes before 4 (2.5)
    list.ReplaceHead();
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 3, 2, 4}));
}

// The tree against the linked list over long random sequences of the operations a run makes
// (re-placing the head later, listing at or after the head's time, moving a listed object
// earlier but not before the head's time, taking objects off), with many equal times; a second
// tree numbers its placings afresh every few hundred of them. With two generators among
// channels, the generators keep their keys beside the tree's root. The sizes give trees of one
// to four levels, a full one among them.
struct TreeCase {
    int objects;
    bool twoGenerators;
};

void PrintTo(const TreeCase& c, std::ostream* out) {
    *out << c.objects << (c.twoGenerators ? " objects, two generators" : " generators");
}

class TreeOrderTest : public ::testing::TestWithParam<TreeCase> {};

INSTANTIATE_TEST_SUITE_P(Objects, TreeOrderTest,
                         ::testing::Values(TreeCase{40, false}, TreeCase{40, true},
                                           TreeCase{4, false}, TreeCase{18, true},
                                           TreeCase{200, true}),
                         [](const auto& info) {
                             return (info.param.twoGenerators ? "TwoGeneratorsAmong"
                                                              : "AllGenerators") +
                                    std::to_string(info.param.objects);
                         });

TEST_P(TreeOrderTest, TreeKeepsTheOrderOfTheLinkedList) {
    const int kObjects = GetParam().objects;
    const bool twoGenerators = GetParam().twoGenerators;
    std::vector<std::unique_ptr<CQSObject>> objects;
    for (int i = 0; i < kObjects; ++i) {
        const float start = float(i % 7) * 0.5f;
        if (twoGenerators && i >= 2) {
            auto channel = std::make_unique<CChannel>();
            channel->nextTime = start;
            objects.push_back(std::move(channel));
            continue;
        }
        objects.push_back(GeneratorAt(start, twoGenerators || i % 3 == 0));
    }
    const auto time = [&](int i) -> ModelTime& {
        CQSObject& object = *objects[size_t(i)];
        if (object.kind == okChannel)
            return static_cast<CChannel&>(object).nextTime;
        return static_cast<CGenerator&>(object).nextTime;
    };
    CEventList linked;
    EventListTestAccess::SetScanLimit(linked, 255);
    linked.Init(uint8_t(kObjects), objects.data());
    CEventList tree;
    EventListTestAccess::SetScanLimit(tree, 0);
    tree.Init(uint8_t(kObjects), objects.data());
    ASSERT_EQ(EventListTestAccess::Order(tree), EventListTestAccess::Order(linked));
    CEventList renumbered;
    EventListTestAccess::SetScanLimit(renumbered, 0);
    EventListTestAccess::SetSequenceLimit(renumbered, 300);
    renumbered.Init(uint8_t(kObjects), objects.data());

    std::mt19937 random(7);
    const auto grid = [&random](float from, int steps) {
        return from + 0.5f * float(std::uniform_int_distribution<int>(0, steps)(random));
    };
    for (int step = 0; step < 20000; ++step) {
        const int object = std::uniform_int_distribution<int>(0, kObjects - 1)(random);
        const float now = time(linked.HeadIndex());
        const bool isHead = object == linked.HeadIndex();
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
            time(linked.HeadIndex()) = grid(now, 6);
            linked.ReplaceHead();
            tree.ReplaceHead();
            renumbered.ReplaceHead();
            break;
        case 1:
            if (EventListTestAccess::Listed(linked, uint8_t(object)))
                continue;
            time(object) = grid(now, 6);
            linked.AddEvent(uint8_t(object));
            tree.AddEvent(uint8_t(object));
            renumbered.AddEvent(uint8_t(object));
            break;
        case 2: {
            if (!EventListTestAccess::Listed(linked, uint8_t(object)))
                continue;
            const int steps = int((time(object) - now) / 0.5f);
            time(object) = grid(now, steps);
            linked.ReplaceHead(uint8_t(object));
            tree.ReplaceHead(uint8_t(object));
            renumbered.ReplaceHead(uint8_t(object));
            break;
        }
        default:
            if (!EventListTestAccess::Listed(linked, uint8_t(object)) || isHead ||
                EventListTestAccess::Order(linked).size() < 3)
                continue;
            linked.DelEvent(uint8_t(object));
            tree.DelEvent(uint8_t(object));
            renumbered.DelEvent(uint8_t(object));
            break;
        }
        ASSERT_EQ(EventListTestAccess::Order(tree), EventListTestAccess::Order(linked))
            << "step " << step;
        ASSERT_EQ(tree.HeadIndex(), linked.HeadIndex());
        ASSERT_EQ(EventListTestAccess::Order(renumbered), EventListTestAccess::Order(linked))
            << "step " << step;
    }
}

// Disposes have no leaf of the tree: the objects around them keep theirs and their order.
TEST(EventListForms, TreeSkipsTheDisposes) {
    std::vector<std::unique_ptr<CQSObject>> objects;
    for (float t : {-1.0f, 2.0f, -1.0f, 1.0f, 1.0f}) {
        if (t < 0) {
            objects.push_back(std::make_unique<CDispose>());
            continue;
        }
        objects.push_back(GeneratorAt(t));
    }
    CEventList list;
    EventListTestAccess::SetScanLimit(list, 0);
    list.Init(uint8_t(objects.size()), objects.data());
    EXPECT_EQ(EventListTestAccess::Order(list), (std::vector<uint8_t>{3, 4, 1}));
    EXPECT_FALSE(EventListTestAccess::Listed(list, 0));
    EXPECT_FALSE(EventListTestAccess::Listed(list, 2));
    EXPECT_TRUE(EventListTestAccess::Listed(list, 4));
    list.DelEvent(4);
    EXPECT_EQ(EventListTestAccess::Order(list), (std::vector<uint8_t>{3, 1}));
    EXPECT_FALSE(EventListTestAccess::Listed(list, 4));
    static_cast<CGenerator&>(*objects[3]).nextTime = 5.0f;
    list.ReplaceHead();
    EXPECT_EQ(list.HeadIndex(), 1);
    EXPECT_EQ(EventListTestAccess::Order(list), (std::vector<uint8_t>{1, 3}));
}

// A queue has a leaf only when it keeps random deadlines; the head's time keeps the sign of a
// zero, which the keys do not tell apart.
TEST(EventListForms, TreeLeavesAreForObjectsThatCanHaveEvents) {
    std::vector<std::unique_ptr<CQSObject>> objects;
    objects.push_back(std::make_unique<CQueue>());
    for (float t : {2.0f, -0.0f})
        objects.push_back(GeneratorAt(t));
    auto timeouts = std::make_unique<CQueue>();
    timeouts->waitLimitRule = wlRandom;
    objects.push_back(std::move(timeouts));
    CEventList list;
    EventListTestAccess::SetScanLimit(list, 0);
    list.Init(uint8_t(objects.size()), objects.data());
    EXPECT_EQ(EventListTestAccess::Order(list), (std::vector<uint8_t>{2, 1}));
    EXPECT_TRUE(std::signbit(list.HeadTime()));
    static_cast<CQueue&>(*objects[3]).nextTimeout = 1.0f;
    list.AddEvent(3);
    EXPECT_EQ(EventListTestAccess::Order(list), (std::vector<uint8_t>{2, 3, 1}));
    // Listing an object without a leaf still works: the list takes its linked form.
    static_cast<CQueue&>(*objects[0]).nextTimeout = 1.5f;
    list.AddEvent(0);
    EXPECT_EQ(EventListTestAccess::Order(list), (std::vector<uint8_t>{2, 3, 0, 1}));
    EXPECT_TRUE(std::signbit(list.HeadTime()));
}

} // namespace

SMO_ENGINE_END
