// The bound on requests held at once: where exactly it stops a run, and which object it names.
#include <gtest/gtest.h>

#include "test_models.h"

namespace {

// G -> Q, Q passing nothing on: a batch every 1 from 0, every request kept. The run looks at the
// bound every 4096 events and every 65536 requests of one batch.
struct BoundCase {
    const char* name;
    float batch;
    uint32_t limit;
    uint32_t arrivals; // the stop criterion
    bool stops;        // at the first look that finds more than the limit
    uint32_t held;     // then
};

void PrintTo(const BoundCase& c, std::ostream* out) {
    *out << c.name;
}

class RequestBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(RequestBound, StopsOnlyAboveTheLimit) {
    const BoundCase& c = GetParam();
    TestModel t;
    CGenerator* g = t.Generator("G", Det(1.0f));
    g->batchLaw = Det(c.batch);
    CQueue* q = t.m.AddQueue("Q");
    t.Link(g, q);
    t.StopByCount(c.arrivals);
    t.m.requestLimit = c.limit;
    t.m.Run();
    if (!c.stops) {
        EXPECT_EQ(t.m.LastRunEnd(), rnCriterion);
        EXPECT_GT(t.m.entered, c.arrivals);
        return;
    }
    EXPECT_EQ(t.m.LastRunEnd(), rnMemoryLimit);
    EXPECT_FALSE(t.m.OutOfMemory());
    EXPECT_EQ(t.m.entered, c.held);
    EXPECT_EQ(q->RequestCount(), c.held);
    EXPECT_EQ(t.m.FullestObject(), q->index);
}

INSTANTIATE_TEST_SUITE_P(Looks, RequestBound,
                         ::testing::Values(
                             // 4096 events, one request each, at the first look.
                             BoundCase{"EventsOneBelow", 1.0f, 4095, 6000, true, 4096},
                             BoundCase{"EventsEqual", 1.0f, 4096, 6000, false, 0},
                             // One batch of 65536, looked at after its last request.
                             BoundCase{"BatchOneBelow", 65536.0f, 65535, 65535, true, 65536},
                             BoundCase{"BatchEqual", 65536.0f, 65536, 65535, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// G1 -> Q1 and G2 -> Q2 with arrivals every 1 from 0: at the first look, after 4096 events, each
// queue holds 2048 batches. Of queues holding equally many, the first is named.
struct FullestCase {
    const char* name;
    float batch1;
    float batch2;
    int fullest; // 1 or 2
};

void PrintTo(const FullestCase& c, std::ostream* out) {
    *out << c.name;
}

class Fullest : public ::testing::TestWithParam<FullestCase> {};

TEST_P(Fullest, IsTheFirstOfTheQueuesHoldingMost) {
    const FullestCase& c = GetParam();
    TestModel t;
    CGenerator* g1 = t.Generator("G1", Det(1.0f));
    g1->batchLaw = Det(c.batch1);
    CGenerator* g2 = t.Generator("G2", Det(1.0f));
    g2->batchLaw = Det(c.batch2);
    CQueue* q1 = t.m.AddQueue("Q1");
    CQueue* q2 = t.m.AddQueue("Q2");
    t.Link(g1, q1);
    t.Link(g2, q2);
    t.StopByTime(1e9f);
    t.m.requestLimit = 4095;
    t.m.Run();
    ASSERT_EQ(t.m.LastRunEnd(), rnMemoryLimit);
    EXPECT_EQ(q1->RequestCount(), uint32_t(2048 * c.batch1));
    EXPECT_EQ(q2->RequestCount(), uint32_t(2048 * c.batch2));
    EXPECT_EQ(t.m.FullestObject(), (c.fullest == 1 ? q1 : q2)->index);
}

INSTANTIATE_TEST_SUITE_P(Batches, Fullest,
                         ::testing::Values(FullestCase{"Equal", 1.0f, 1.0f, 1},
                                           FullestCase{"SecondHoldsMore", 1.0f, 2.0f, 2},
                                           FullestCase{"FirstHoldsMore", 3.0f, 1.0f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
