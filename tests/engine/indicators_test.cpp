/*
 * Checks the numbered indicators through which a model's results are read, and the list that keeps
 * entries of the same three parts: object, request type and code. The fixture builds a small line
 * whose results can be worked out by hand; its tests ask which codes suit which object, what they
 * read before a run and what they give after one. As an argument, kNone stands for the whole model
 * or for all request types together. The list tests need no model and fix how entries are added,
 * found, dropped and renumbered.
 */
#include <gtest/gtest.h>

#include "test_models.h"

namespace {

// G (every 1) -> Q -> K (service 2) -> D, by count: the run of the hand-worked line.
class IndicatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        g = t.Generator("G", Det(1.0f));
        q = t.m.AddQueue("Q");
        k = t.Channel("K", Det(2.0f));
        d = t.m.AddDispose("D");
        t.Link(g, q);
        t.Link(q, k);
        t.Link(k, d);
        // The run ends when the sixth request enters. Requests come at 0, 1, 2, 3, 4 and 5, so the
        // statistics cover 5 time units.
        t.StopByCount(5);
    }
    TestModel t;
    CGenerator* g;
    CQueue* q;
    CChannel* k;
    CDispose* d;
};

TEST_F(IndicatorTest, ValidityFollowsTheObjectKind) {
    const uint8_t model = kNone;
    struct Row {
        uint8_t code;
        bool generator, channel, queue, dispose, whole;
    };
    // The rows hold the end codes of each range: 1 to 9 for a channel, 10 to 18 for a queue, 19 to
    // 22 for a dispose, 23 to 28 for the whole model. Code 0 suits them all, and 40 lies past the
    // last code, where only the generator still says no.
    const Row rows[] = {
        {0, true, true, true, true, true},      {1, false, true, false, false, false},
        {9, false, true, false, false, false},  {10, false, false, true, false, false},
        {18, false, false, true, false, false}, {19, false, false, false, true, false},
        {22, false, false, false, true, false}, {23, false, false, false, false, true},
        {28, false, false, false, false, true}, {40, false, true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.code));
        EXPECT_EQ(t.m.IndicatorValid(row.code, g->index, model), row.generator);
        EXPECT_EQ(t.m.IndicatorValid(row.code, k->index, model), row.channel);
        EXPECT_EQ(t.m.IndicatorValid(row.code, q->index, model), row.queue);
        EXPECT_EQ(t.m.IndicatorValid(row.code, d->index, model), row.dispose);
        EXPECT_EQ(t.m.IndicatorValid(row.code, model, model), row.whole);
        // No object has index 200, and such an index is judged as the whole model is.
        EXPECT_EQ(t.m.IndicatorValid(row.code, 200, model), row.whole);
    }
}

TEST_F(IndicatorTest, BeforeAnyRunEveryIndicatorIsZeroOrNone) {
    // The loops also pair codes with objects they do not suit, so a mismatch must read as 0 or
    // null too.
    for (uint8_t code = 0; code <= 28; ++code) {
        for (uint8_t object : {g->index, k->index, q->index, d->index, kNone}) {
            EXPECT_EQ(t.m.FloatIndicator(code, object, 0), 0.0f) << int(code);
            EXPECT_EQ(t.m.HistogramIndicator(code, object, 0), nullptr) << int(code);
        }
    }
}

TEST_F(IndicatorTest, ValuesOfEachGroupAfterARun) {
    // Per-type statistics keep all types together in element 0 and type n in element n + 1. Only
    // element 0 is switched on here, so the histogram asked for type 0 is null further down.
    q->waitHistOn[0] = 1;
    t.m.collectCountHistogram = 1;
    t.m.Run();
    const uint8_t all = kNone;
    EXPECT_EQ(t.m.IntIndicator(0, g->index, all), 6u);
    EXPECT_EQ(t.m.IntIndicator(0, g->index, 0), 6u);
    EXPECT_EQ(t.m.IntIndicator(0, all, all), 6u);
    EXPECT_EQ(t.m.IntIndicator(0, all, 0), 6u);
    // K starts services at 0, 2 and 4, and the last is cut off at 5: (2 + 2 + 1) / 3.
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(5, k->index, all), 5.0f / 3.0f);
    EXPECT_EQ(t.m.FloatIndicator(5, k->index, 0), 0.0f);
    EXPECT_EQ(t.m.FloatIndicator(3, k->index, all), 0.0f);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(9, k->index, all), 1.0f);
    EXPECT_EQ(t.m.FloatIndicator(6, k->index, all), 2.0f);
    EXPECT_EQ(t.m.HistogramIndicator(4, k->index, all), nullptr);
    EXPECT_EQ(t.m.FloatIndicator(4, k->index, all), 0.0f);
    EXPECT_EQ(t.m.IntIndicator(11, q->index, 0), 3u);
    EXPECT_EQ(t.m.FloatIndicator(11, q->index, 0), 3.0f);
    EXPECT_EQ(t.m.IntIndicator(17, q->index, all), 1u);
    // The three requests taken from the queue waited 0, 1 and 2, in sum 3. Those still waiting add
    // nothing, which gives 3 / 6 arrivals here and 3 / 5 time units below.
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(13, q->index, all), 0.5f);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(15, q->index, 0), 0.6f);
    EXPECT_EQ(t.m.HistogramIndicator(16, q->index, all), q->waitHist[0].get());
    EXPECT_EQ(t.m.HistogramIndicator(16, q->index, 0), nullptr);
    // Two requests reached D, one living from 0 to 2 and the other from 1 to 4.
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(19, d->index, 0), 2.5f);
    EXPECT_EQ(t.m.FloatIndicator(21, d->index, all), 3.0f);
    EXPECT_EQ(t.m.IntIndicator(24, all, all), 2u);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(23, all, all), 2.0f / 5.0f);
    EXPECT_EQ(t.m.FloatIndicator(25, all, all), 5.0f);
    EXPECT_EQ(t.m.FloatIndicator(25, all, 0), 0.0f);
    // The system holds 1, 2, 2, 3 and 3 requests over the five unit intervals: 11 / 5.
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(26, all, 0), 2.2f);
    EXPECT_EQ(t.m.IntIndicator(27, all, all), 4u);
    EXPECT_EQ(t.m.HistogramIndicator(28, all, all), &t.m.countHistogram);
    EXPECT_EQ(t.m.HistogramIndicator(28, all, 0), nullptr);
    // A histogram response reads as 0; a generator has nothing but code 0.
    EXPECT_EQ(t.m.FloatIndicator(28, all, all), 0.0f);
    EXPECT_EQ(t.m.FloatIndicator(25, g->index, all), 0.0f);
}

TEST_F(IndicatorTest, ThroughputLeavesTheRefusedRequestsOut) {
    q->lengthLimit = 1;
    t.m.Run();
    // Requests 2 and 4 found the queue full and were refused.
    EXPECT_EQ(t.m.IntIndicator(0, t.refusal->index, kNone), 2u);
    // Code 24 counts the two served and the two refused, while code 23 divides only the two served
    // by the time 5.
    EXPECT_EQ(t.m.IntIndicator(24, kNone, kNone), 4u);
    EXPECT_FLOAT_EQ(t.m.FloatIndicator(23, kNone, kNone), 2.0f / 5.0f);
}

TEST(DependsVectorTest, ListKeepsItsCapacityRules) {
    CDependsVector list;
    EXPECT_NE(list.Add(1, 255, 5), nullptr);
    // A repeated entry is not stored again, and null tells the caller so.
    EXPECT_EQ(list.Add(1, 255, 5), nullptr);
    EXPECT_EQ(list.capacity, 15u);
    for (uint8_t i = 2; i <= 16; ++i)
        list.Add(i, 255, 5);
    EXPECT_EQ(list.count, 16u);
    EXPECT_EQ(list.capacity, 30u);
    list.RemoveAt(0); // 14 spare entries: the others move down
    EXPECT_EQ(list.capacity, 30u);
    EXPECT_EQ(list.Item(0)->object, 2);
    list.RemoveAt(0); // 15 spare: the array shrinks
    // Shrinking cuts the array to the entries left, not to a multiple of 15.
    EXPECT_EQ(list.capacity, 14u);
    EXPECT_EQ(list.count, 14u);
    // A position past the end is ignored.
    list.RemoveAt(99);
    EXPECT_EQ(list.count, 14u);
    EXPECT_EQ(list.Find(16, 255, 5), 13);
    // Remove gives back the position the entry had, or -1 when there is none.
    EXPECT_EQ(list.Remove(16, 255, 5), 13);
    EXPECT_EQ(list.Find(16, 255, 5), -1);
    EXPECT_EQ(list.Remove(16, 255, 5), -1);
}

TEST(DependsVectorTest, RemovingAnObjectOrTypeDropsAndRenumbers) {
    CDependsVector list;
    list.Add(3, 0, 1);
    list.Add(5, 2, 1);
    list.Add(255, 2, 26);
    list.Add(3, 1, 2);
    // Both entries of object 3 go and object 5 becomes 4, but 255 is no index and must not be
    // shifted.
    list.RemoveObject(3);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.Item(0)->object, 4);
    EXPECT_EQ(list.Item(1)->object, 255);
    EXPECT_EQ(list.capacity, 15u);
    // No entry has type 1 now, so this only moves type 2 down to 1. The same call again then
    // removes both entries.
    list.RemoveRequestType(1);
    EXPECT_EQ(list.Item(0)->requestType, 1);
    list.RemoveRequestType(1);
    EXPECT_EQ(list.count, 0u);
    for (uint8_t i = 0; i < 20; ++i)
        list.Add(i, 0, 1);
    list.RemoveRequestType(0);
    EXPECT_EQ(list.capacity, 0u);
}

} // namespace
