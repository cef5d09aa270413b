#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/run_snapshot.h"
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

namespace {

// What every state of a run keeps: time never runs backwards, and every request that entered
// the model is either gone through a dispose or waiting in a queue or served by a device.
void ExpectConsistentState(const CQueuingSystem& m, float previousNow) {
    ASSERT_GE(m.now, previousNow);
    std::vector<uint32_t> located(m.requestTypeCount, 0);
    std::vector<uint32_t> gone(m.requestTypeCount, 0);
    uint32_t entered = 0;
    for (const auto& object : m.objects) {
        if (object->kind == okQueue) {
            const auto& queue = static_cast<const CQueue&>(*object);
            uint32_t waiting = 0;
            for (uint8_t t = 0; t < m.requestTypeCount; ++t) {
                located[t] += queue.Waiting(t + 1);
                waiting += queue.Waiting(t + 1);
            }
            ASSERT_EQ(waiting, queue.Waiting(0)) << queue.name;
        } else if (object->kind == okChannel) {
            const auto& channel = static_cast<const CChannel&>(*object);
            ASSERT_LE(channel.devices.busy, channel.deviceCount) << channel.name;
            uint8_t d = channel.devices.first;
            for (uint8_t k = 0; k < channel.devices.busy; ++k, d = channel.devices.Next(d)) {
                const ServiceRecord& record = channel.devices.Item(d);
                ++located[record.type];
                ASSERT_LE(record.startTime, m.now) << channel.name;
                ASSERT_LE(record.startTime, record.endTime) << channel.name;
                ASSERT_LE(record.birthTime, record.startTime) << channel.name;
            }
        } else if (object->kind == okDispose) {
            for (uint8_t t = 0; t < m.requestTypeCount; ++t)
                gone[t] += object->inputCounts[t + 1];
        }
    }
    for (uint8_t t = 0; t < m.requestTypeCount; ++t) {
        const CRequestType& type = *m.RequestType(t);
        ASSERT_EQ(type.inSystem, located[t]) << type.name;
        ASSERT_EQ(type.entered, gone[t] + type.inSystem) << type.name;
        entered += type.entered;
    }
    ASSERT_EQ(entered, m.entered);
}

// The results of a finished run lie in their ranges, and every device was either idle or busy
// for the whole run.
void ExpectConsistentResults(const CQueuingSystem& m) {
    for (const auto& object : m.objects) {
        SCOPED_TRACE(object->name);
        if (object->kind == okChannel) {
            const auto& channel = static_cast<const CChannel&>(*object);
            EXPECT_GE(channel.utilisation, 0.0f);
            EXPECT_LE(channel.utilisation, 1.0f);
            EXPECT_GE(channel.avgIdle, 0.0f);
            EXPECT_GE(channel.avgService, 0.0f);
            EXPECT_LE(channel.minService, channel.maxService);
            const double served = channel.inputCounts[0];
            ASSERT_GT(served, 0.0);
            EXPECT_NEAR((double(channel.avgIdle) + double(channel.avgService)) * served,
                        double(channel.deviceCount) * double(m.now),
                        1e-3 * channel.deviceCount * m.now);
        } else if (object->kind == okQueue) {
            const auto& queue = static_cast<const CQueue&>(*object);
            for (size_t e = 0; e < queue.inputCounts.size(); ++e) {
                EXPECT_GE(queue.waitTime[e], 0.0f);
                EXPECT_GE(queue.avgLength[e], 0.0f);
                EXPECT_GE(queue.refusals[e], 0.0f);
                EXPECT_LE(queue.refusals[e], 1.0f);
                if (queue.inputCounts[e] > queue.zeroWaitCount[e]) {
                    EXPECT_GE(queue.minWaitTime[e], 0.0f);
                }
            }
        } else if (object->kind == okDispose) {
            const auto& dispose = static_cast<const CDispose&>(*object);
            for (size_t e = 0; e < dispose.inputCounts.size(); ++e) {
                EXPECT_GE(dispose.lifeTime[e], 0.0f);
                if (dispose.inputCounts[e] > 0) {
                    EXPECT_GE(dispose.minLifeTime[e], 0.0f);
                }
            }
        }
    }
}

// Events processed between InitRun and FinishRun, with the allocations made meanwhile. With
// `check` set, the state is checked after every event (outside the count).
long AllocationsDuringRun(CQueuingSystem& m, bool check) {
    m.InitRun();
    allocations = 0;
    counting = true;
    while (!m.Stopped()) {
        const float before = m.now;
        m.Step();
        if (check) {
            counting = false;
            ExpectConsistentState(m, before);
            if (testing::Test::HasFatalFailure())
                break;
            counting = true;
        }
    }
    counting = false;
    m.FinishRun();
    return allocations;
}

// After a first run has grown every queue to its peak, the same run again allocates nothing.
// The first run checks the state after every event and the results. Returns the allocations of
// the first run.
long ExpectNoAllocationsInARepeatedRun(CQueuingSystem& m) {
    ResetRandomSource();
    const long first = AllocationsDuringRun(m, true);
    ExpectConsistentResults(m);
    if (!SMO_COUNT_ALLOCATIONS)
        return first;
    ResetRandomSource();
    EXPECT_EQ(AllocationsDuringRun(m, false), 0) << "first run: " << first;
    return first;
}

TEST(AllocationTest, SingleQueueWithEveryStatisticCollected) {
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
    // Under AddressSanitizer only the run's state and results are checked.
    const long first = ExpectNoAllocationsInARepeatedRun(t.m);
    EXPECT_TRUE(first > 0 || !SMO_COUNT_ALLOCATIONS);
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

// A window that takes the run's snapshot at every event allocates nothing for it after the
// first one, which sizes its storage.
TEST(AllocationTest, ASnapshotAtEveryLookAllocatesNothingAfterTheFirst) {
    class Snapshots : public CRunObserver {
    public:
        bool RunProgress(const CQueuingSystem& model) override {
            const_cast<CQueuingSystem&>(model).SetCheckInterval(1);
            counting = looks > 0;
            TakeRunSnapshot(model, snapshot);
            counting = false;
            ++looks;
            return false;
        }
        RunSnapshot snapshot;
        long looks = 0;
    };
    TestModel t;
    CGenerator* g = t.Generator("G", Expo(1.0f));
    CQueue* q = t.m.AddQueue("Q");
    CChannel* k = t.Channel("K", Expo(0.4f));
    k->deviceCount = 3;
    CChannel* r = t.Channel("R", Expo(0.5f));
    k->failuresOn = 1;
    k->workLaw = Expo(0.05f);
    k->repairLaw = Uni(1.0f, 3.0f);
    k->failureRule = frContinueInReserve;
    k->reserve = r->index;
    t.Link(g, q);
    t.Link(q, k);
    t.Link(k, t.refusal);
    t.Link(r, t.refusal);
    t.StopByCount(5000);
    Snapshots watch;
    t.m.runObserver = &watch;
    allocations = 0;
    t.m.Run();
    EXPECT_GT(watch.looks, 10000);
    EXPECT_EQ(watch.snapshot.busy.size(), 4u);
    if (SMO_COUNT_ALLOCATIONS) {
        EXPECT_EQ(allocations, 0);
    }
}
