// The event list past the real limit of its placing sequence: over seventeen million placings
// its head is the one of the plain rule, an object placed after every listed one whose time is
// not later. Long: about a second in an optimised build.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/queuing_system.h"

namespace {

// The order the rule gives, kept by scanning from the tail. Plain arrays: the test takes millions
// of steps, also in the sanitizer build.
class PlainList {
public:
    static constexpr int kMost = 16;
    explicit PlainList(const std::vector<float*>& times) : times_(times) {}

    void Add(uint8_t object) {
        const float x = *times_[object];
        int at = size_;
        for (; at > 0 && *times_[order_[at - 1]] > x; --at)
            order_[at] = order_[at - 1];
        order_[at] = object;
        ++size_;
        listed_[object] = true;
    }
    void Remove(uint8_t object) {
        int at = 0;
        while (order_[at] != object)
            ++at;
        for (; at + 1 < size_; ++at)
            order_[at] = order_[at + 1];
        --size_;
        listed_[object] = false;
    }
    bool Listed(uint8_t object) const { return listed_[object]; }
    uint8_t Head() const { return order_[0]; }
    int Size() const { return size_; }

private:
    std::vector<float*> times_;
    std::array<uint8_t, kMost> order_{};
    std::array<bool, kMost> listed_{};
    int size_ = 0;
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
    constexpr int kObjects = PlainList::kMost;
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
    // Checked with plain comparisons: an assertion at every step would cost more than the list.
    const auto same = [&] {
        return list.HeadIndex() == plain.Head() && list.HeadTime() == *times[plain.Head()];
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
        if (!same()) {
            ASSERT_EQ(list.HeadIndex(), plain.Head()) << "step " << step;
            ASSERT_EQ(list.HeadTime(), *times[plain.Head()]) << "step " << step;
        }
    }
    EXPECT_LT(*times[plain.Head()], 16777216.0f);
    // The whole order, head after head.
    while (plain.Size() > 0) {
        ASSERT_EQ(list.HeadIndex(), plain.Head()) << plain.Size() << " left";
        ASSERT_EQ(list.HeadTime(), *times[plain.Head()]) << plain.Size() << " left";
        list.DelEvent(plain.Head());
        plain.Remove(plain.Head());
    }
}

} // namespace
