#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <cstdlib>
#include <new>

#include "test_models.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

} // namespace

// AddressSanitizer owns operator new itself; the count is taken in the other builds only.
#if defined(__SANITIZE_ADDRESS__)
#define SMO_COUNT_ALLOCATIONS 0
#else
#define SMO_COUNT_ALLOCATIONS 1

namespace {
// Out of line, so that the compiler does not pair a new expression with free directly.
[[gnu::noinline]] void ReleaseBlock(void* p) noexcept {
    std::free(p);
}
} // namespace

// Counts the allocations of the whole test program while `counting` is set.
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    ReleaseBlock(p);
}
void operator delete[](void* p) noexcept {
    ReleaseBlock(p);
}
void operator delete(void* p, std::size_t) noexcept {
    ReleaseBlock(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    ReleaseBlock(p);
}
#endif

#define SKIP_UNLESS_COUNTING()                                                                     \
    if (!SMO_COUNT_ALLOCATIONS)                                                                    \
    GTEST_SKIP() << "allocations are not counted under AddressSanitizer"

namespace {

// Events processed between InitRun and FinishRun, with the allocations made meanwhile.
long AllocationsDuringRun(CQueuingSystem& m) {
    m.InitRun();
    allocations = 0;
    counting = true;
    while (!m.Stopped())
        m.Step();
    counting = false;
    m.FinishRun();
    return allocations;
}

// After a first run has grown every queue to its peak, the same run again allocates nothing.
// Returns the allocations of the first run.
long ExpectNoAllocationsInARepeatedRun(CQueuingSystem& m) {
    ResetRandomSource();
    const long first = AllocationsDuringRun(m);
    ResetRandomSource();
    EXPECT_EQ(AllocationsDuringRun(m), 0) << "first run: " << first;
    return first;
}

TEST(AllocationTest, SingleQueueWithEveryStatisticCollected) {
    SKIP_UNLESS_COUNTING();
    TestModel t(2);
    CGenerator* g = t.Generator("G", Expo(1.0f));
    g->AddType(1);
    g->typeProbs = {0.5f, 0.5f};
    CQueue* q = t.m.AddQueue("Q");
    CChannel* k = t.Channel("K", Expo(1.1f));
    CDispose* d = t.m.AddDispose("D");
    t.Link(g, q);
    t.Link(q, k);
    t.Link(k, d);
    q->lengthHistOn = {1, 1, 1};
    q->waitHistOn = {1, 1, 1};
    d->lifeHistOn = {1, 1, 1};
    for (uint8_t e = 1; e < 3; ++e) {
        q->lengthHist[e] = std::make_unique<CIDistribution>();
        q->waitHist[e] = std::make_unique<CFDistribution>();
        d->lifeHist[e] = std::make_unique<CFDistribution>();
    }
    k->collectIdleHistogram = k->collectServiceHistogram = 1;
    t.m.collectCountHistogram = 1;
    t.m.RequestType(0)->collectCountHistogram = 1;
    t.StopByCount(20000);
    // The first run grows the queue's storage: proof that the counting works.
    EXPECT_GT(ExpectNoAllocationsInARepeatedRun(t.m), 0);
    EXPECT_GT(q->maxLength[0], 20u);
}

struct QueueSetup {
    uint8_t selection, waitRule, priority;
};

// Readable test names.
void PrintTo(const QueueSetup& c, std::ostream* os) {
    *os << "selection " << +c.selection << " wait " << +c.waitRule << " priority " << +c.priority;
}

class QueueAllocationTest : public ::testing::TestWithParam<QueueSetup> {};

TEST_P(QueueAllocationTest, QueueRulesAllocateNothingPerEvent) {
    SKIP_UNLESS_COUNTING();
    TestModel t(2);
    t.m.RequestType(1)->priority = 3;
    CGenerator* g = t.Generator("G", Expo(2.0f));
    g->AddType(1);
    g->typeProbs = {0.5f, 0.5f};
    CQueue* q = t.m.AddQueue("Q");
    q->selectionRule = GetParam().selection;
    q->waitLimitRule = GetParam().waitRule;
    q->usePriority = GetParam().priority;
    q->waitLimit = 3.0f;
    q->waitLimitLaws = {Expo(0.3f), Expo(0.5f)};
    CChannel* k = t.Channel("K", Expo(1.0f));
    k->deviceCount = 2;
    t.Link(g, q);
    t.Link(q, k);
    t.Link(k, t.refusal);
    t.StopByCount(20000);
    ExpectNoAllocationsInARepeatedRun(t.m);
}

INSTANTIATE_TEST_SUITE_P(Rules, QueueAllocationTest,
                         ::testing::Values(QueueSetup{srFifo, wlNone, 1},
                                           QueueSetup{srLifo, wlFixed, 1},
                                           QueueSetup{srRandom, wlRandom, 0},
                                           QueueSetup{srLeastTimeLeft, wlRandom, 0}));

TEST(AllocationTest, FailuresAndAReserveChannel) {
    SKIP_UNLESS_COUNTING();
    TestModel t;
    CGenerator* g = t.Generator("G", Expo(1.0f));
    CQueue* q = t.m.AddQueue("Q");
    CChannel* k = t.Channel("K", Expo(1.5f));
    CChannel* r = t.Channel("R", Expo(1.5f));
    k->failuresOn = r->failuresOn = 1;
    k->workLaw = r->workLaw = Expo(0.1f);
    k->repairLaw = r->repairLaw = Expo(0.5f);
    k->failureRule = frContinueInReserve;
    r->failureRule = frWaitForRepair;
    k->reserve = r->index;
    t.Link(g, q);
    t.Link(q, k);
    t.Link(q, r);
    t.Link(k, t.refusal);
    t.Link(r, t.refusal);
    t.StopByCount(20000);
    ExpectNoAllocationsInARepeatedRun(t.m);
}

} // namespace
