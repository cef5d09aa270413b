#include <gtest/gtest.h>

#include <cstddef>

#include "test_models.h"

// Reaches the run state the object classes keep to themselves.
struct RunStateTestAccess {
    static const SenderRun& Sender(const CQSObject& object) { return object.sender_; }
    static const GeneratorRun& Run(const CGenerator& generator) { return generator.run_; }
    static const ChannelRun& Run(const CChannel& channel) { return channel.run_; }
    static const QueueRun& Run(const CQueue& queue) { return queue.run_; }

    // The cache line, counted from the one the common part starts, that holds byte `size - 1`
    // of a member (its last one).
    template <typename Member>
    static size_t LastLine(const CQSObject& object, const Member& member,
                           size_t size = sizeof(Member)) {
        return (Offset(object, member) + size - 1) / 64;
    }
    template <typename Member> static size_t Offset(const CQSObject& object, const Member& member) {
        return size_t(reinterpret_cast<const char*>(&member) -
                      reinterpret_cast<const char*>(&object.index));
    }
};

namespace {

using Access = RunStateTestAccess;

// The pointer a vector's data is read through is its first word.
constexpr size_t kDataPointer = sizeof(void*);

// The speed of a run rests on where the members it reads at every request lie: a field added in
// the wrong place would move the run state into another cache line without changing a result.
TEST(RunStateTest, WhatARunReadsAtEveryRequestKeepsItsCacheLines) {
    CQueuingSystem m;
    CGenerator& g = *m.AddGenerator("G");
    CChannel& k = *m.AddChannel("K");
    CQueue& q = *m.AddQueue("Q");

    for (const CQSObject* object :
         {static_cast<CQSObject*>(&g), static_cast<CQSObject*>(&k), static_cast<CQSObject*>(&q)}) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&object->index) % 64, 0u);
        EXPECT_EQ(Access::LastLine(*object, Access::Sender(*object)), 0u);
        EXPECT_EQ(Access::LastLine(*object, object->model), 0u);
    }

    // A generator of one type: its laws and counts in two lines; of several, the mix's arrays
    // are reached through a third.
    const GeneratorRun& generator = Access::Run(g);
    EXPECT_EQ(Access::LastLine(g, g.intervalLaw), 0u);
    EXPECT_EQ(Access::LastLine(g, generator.onlyType), 1u);
    EXPECT_LE(Access::LastLine(g, generator.typeStarts, kDataPointer), 1u);
    EXPECT_LE(Access::LastLine(g, g.types, kDataPointer), 2u);

    // A channel serves from three lines, its run state last, whose links follow outside them.
    const ChannelRun& channel = Access::Run(k);
    EXPECT_EQ(Access::LastLine(k, channel.sources), 2u);
    EXPECT_GE(Access::Offset(k, channel.senders), 3u * 64 - kDataPointer);

    // A queue: its settings and the run's flags and pointers in the first line, the two entries
    // of a one-type model filling the second, its one class of waiting requests in the third.
    const QueueRun& queue = Access::Run(q);
    EXPECT_EQ(Access::LastLine(q, queue.purges), 0u);
    EXPECT_EQ(Access::Offset(q, queue.inlineEntries), 64u);
    EXPECT_EQ(Access::LastLine(q, queue.inlineEntries), 1u);
    EXPECT_EQ(Access::LastLine(q, queue.inlineRing), 2u);
}

// G routes in order over nine channels, so it keeps marks and they link to it; Q routes to one
// channel through its copy of the receivers.
class RunStateLifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g = t.Generator("G", Expo(1.0f));
        for (int i = 0; i < 9; ++i) {
            channels.push_back(t.Channel("K" + std::to_string(i), Expo(1.0f)));
            t.Link(g, channels.back());
            t.Link(channels.back(), t.refusal);
        }
        q = t.m.AddQueue("Q");
        pulled = t.Channel("P", Expo(1.0f));
        t.Link(channels[0], q);
        t.Link(q, pulled);
        t.Link(pulled, t.refusal);
        pulled->failuresOn = 1;
        pulled->reserve = channels[1]->index;
    }

    // Between runs every block rests: no flag, copy, pointer or link of the last run is left.
    void ExpectResting() {
        for (const auto& object : t.m.objects) {
            SCOPED_TRACE(object->name);
            EXPECT_FALSE(Access::Sender(*object).marksKept);
            EXPECT_FALSE(Access::Sender(*object).receivers.kept);
        }
        EXPECT_EQ(Access::Run(*g).inputs.counts, nullptr);
        EXPECT_FALSE(Access::Run(*g).oneType);
        for (const CChannel* k : {channels[0], channels[1], pulled}) {
            SCOPED_TRACE(k->name);
            const ChannelRun& run = Access::Run(*k);
            EXPECT_EQ(run.inputs.counts, nullptr);
            EXPECT_FALSE(run.oneLaw || run.acceptsAll || run.markFull || run.full);
            EXPECT_FALSE(run.sources.kept);
            EXPECT_TRUE(run.senders.empty());
            EXPECT_EQ(run.reserve, nullptr);
        }
        const QueueRun& queue = Access::Run(*q);
        EXPECT_EQ(queue.entries, nullptr);
        EXPECT_FALSE(queue.admitsAll || queue.purges);
        EXPECT_TRUE(queue.lengthHistograms && queue.waitHistograms);
    }

    TestModel t;
    CGenerator* g = nullptr;
    std::vector<CChannel*> channels;
    CQueue* q = nullptr;
    CChannel* pulled = nullptr;
};

TEST_F(RunStateLifeTest, TheRunsStartSetsItUpAndItsEndTearsItDown) {
    ExpectResting();
    t.StopByCount(200);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        t.m.InitRun();
        EXPECT_TRUE(Access::Sender(*g).marksKept);
        EXPECT_TRUE(Access::Sender(*q).receivers.kept);
        EXPECT_TRUE(Access::Run(*g).oneType);
        const ChannelRun& marked = Access::Run(*channels[0]);
        EXPECT_TRUE(marked.markFull && marked.acceptsAll && marked.oneLaw);
        ASSERT_EQ(marked.senders.size(), 1u);
        EXPECT_EQ(Access::Run(*pulled).reserve, channels[1]);
        EXPECT_FALSE(Access::Run(*pulled).markFull) << "a channel with failures keeps no mark";
        EXPECT_EQ(channels[1]->dependentCount, 1);
        EXPECT_EQ(Access::Run(*q).entries, Access::Run(*q).inlineEntries.data());
        while (!t.m.Stopped())
            t.m.Step();
        t.m.FinishRun();
        ExpectResting();
    }
}

} // namespace
