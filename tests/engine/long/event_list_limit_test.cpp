// The event list past the real limit of its placing sequence: over seventeen million placings
// its head is the one of the plain rule, an object placed after every listed one whose time is
// not later. Long: about a second in an optimised build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/queuing_system.h"

namespace {

// The order the rule gives, kept by scanning from the tail.
class PlainList {
public:
    explicit PlainList(const std::vector<float*>& times) : times_(times) {}

    void Add(uint8_t object) {
        const float x = *times_[object];
        size_t at = order_.size();
        while (at > 0 && *times_[order_[at - 1]] > x)
            --at;
        order_.insert(order_.begin() + ptrdiff_t(at), object);
    }
    void Remove(uint8_t object) { order_.erase(std::find(order_.begin(), order_.end(), object)); }
    bool Listed(uint8_t object) const {
        return std::find(order_.begin(), order_.end(), object) != order_.end();
    }
    uint8_t Head() const { return order_.front(); }
    size_t Size() const { return order_.size(); }

private:
    std::vector<float*> times_;
    std::vector<uint8_t> order_;
};

// A small generator of its own, fast enough for millions of steps and the same everywhere.
class Steps {
public:
    uint32_t Next(uint32_t n) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ % n;
    }

private:
    uint32_t state_ = 2463534242u;
};

TEST(EventListLimit, PlacingsPastTheSequenceLimitKeepTheOrderOfThePlainRule) {
    // Two generators, kept beside the tree's root, and fourteen channels with leaves: a tree, as
    // any list of more than a few objects is.
    constexpr int kObjects = 16;
    std::vector<std::unique_ptr<CQSObject>> objects;
    std::vector<float*> times;
    for (int i = 0; i < kObjects; ++i) {
        if (i < 2) {
            auto generator = std::make_unique<CGenerator>();
            generator->types = {0};
            generator->typeProbs = {1.0f};
            generator->typeCount = 1;
            times.push_back(&generator->nextTime);
            objects.push_back(std::move(generator));
        } else {
            auto channel = std::make_unique<CChannel>();
            times.push_back(&channel->nextTime);
            objects.push_back(std::move(channel));
        }
        *times.back() = 0.0f;
    }
    CEventList list;
    list.Init(uint8_t(kObjects), objects.data());
    PlainList plain(times);
    plain.Add(0);
    plain.Add(1);
    uint64_t placings = 2;

    // Every time is a whole number below 2^24 and the steps are short, so equal times abound.
    constexpr uint64_t kLimit = 0xFFFFFF;
    Steps steps;
    const auto check = [&](uint64_t step) {
        ASSERT_EQ(list.HeadIndex(), plain.Head()) << "step " << step;
        ASSERT_EQ(list.HeadTime(), *times[plain.Head()]) << "step " << step;
    };
    for (uint64_t step = 0; placings < kLimit + 200000; ++step) {
        const uint8_t head = plain.Head();
        const float now = *times[head];
        const uint8_t object = uint8_t(steps.Next(kObjects));
        // Around the limit only the head moves on, so that every object soon comes to the head
        // with the key it got there.
        const bool nearLimit = placings + 1000 > kLimit && placings < kLimit + 5000;
        switch (nearLimit ? 0 : steps.Next(4)) {
        case 0:
            *times[head] = now + float(steps.Next(4));
            list.ReplaceHead();
            plain.Remove(head);
            plain.Add(head);
            ++placings;
            break;
        case 1:
            if (plain.Listed(object))
                continue;
            *times[object] = now + float(steps.Next(4));
            list.AddEvent(object);
            plain.Add(object);
            ++placings;
            break;
        case 2: {
            if (!plain.Listed(object))
                continue;
            const float old = *times[object];
            *times[object] = now + float(steps.Next(uint32_t(old - now) + 1));
            list.ReplaceHead(object);
            if (*times[object] < old) {
                plain.Remove(object);
                plain.Add(object);
                ++placings;
            }
            break;
        }
        default:
            if (!plain.Listed(object) || object == head || plain.Size() < 3)
                continue;
            list.DelEvent(object);
            plain.Remove(object);
            break;
        }
        check(step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_LT(*times[plain.Head()], 16777216.0f);
    // The whole order, head after head.
    while (plain.Size() > 0) {
        check(placings);
        if (::testing::Test::HasFatalFailure())
            return;
        list.DelEvent(plain.Head());
        plain.Remove(plain.Head());
    }
}

} // namespace
