// Runs in which memory runs out, made to at a chosen moment: this test program's operator new
// fails once when asked to.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "analysis/run_checks.h"
#include "test_models.h"

namespace {

std::atomic<bool> failNext{false};

// Out of line, so that the compiler does not pair a new expression with free directly.
[[gnu::noinline]] void ReleaseBlock(void* p) noexcept {
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) {
    if (failNext.exchange(false, std::memory_order_relaxed))
        throw std::bad_alloc();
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

namespace {

// At the look at the start of the run, everything the run prepares is in place: the next
// allocation is the first one of the run itself, a queue's storage growing.
class FailAtTheFirstGrowth : public CRunObserver {
public:
    bool RunProgress(const CQueuingSystem&) override {
        if (!armed_) {
            armed_ = true;
            failNext.store(true, std::memory_order_relaxed);
        }
        return false;
    }

private:
    bool armed_ = false;
};

// G1 -> Q1 and G2 -> Q2, Q1 and Q2 passing nothing on: arrivals every 1 from 0, G1's first.
class TwoQueues : public TestModel {
public:
    TwoQueues() {
        CGenerator* g1 = Generator("G1", Det(1.0f));
        CGenerator* g2 = Generator("G2", Det(1.0f));
        q1 = m.AddQueue("Q1");
        q2 = m.AddQueue("Q2");
        Link(g1, q1);
        Link(g2, q2);
        StopByCount(1000);
    }
    void RunFailing() {
        FailAtTheFirstGrowth fail;
        m.runObserver = &fail;
        m.Run();
        m.runObserver = nullptr;
        failNext.store(false, std::memory_order_relaxed);
    }
    CQueue* q1;
    CQueue* q2;
};

// The first request of a fresh queue makes its storage: memory that fails then finds nothing
// held, and the message names no object.
TEST(OutOfMemoryTest, NothingHeldNamesNoObject) {
    TwoQueues t;
    t.RunFailing();
    ASSERT_EQ(t.m.LastRunEnd(), rnMemoryLimit);
    EXPECT_TRUE(t.m.OutOfMemory());
    EXPECT_EQ(t.m.RequestsHeld(), 0u);
    EXPECT_EQ(t.m.FullestObject(), kNone);
    EXPECT_EQ(RunEndMessage(t.m), "Не хватило памяти для заявок модели.\nПрогон остановлен на "
                                  "модельном времени 0 после 0 поступивших заявок.");
}

// After a run that left each queue room for 64, the next run's first growth comes with the
// 65th request of Q1, when both queues hold 64: the first of them is named.
TEST(OutOfMemoryTest, TheFirstOfTheFullestIsNamed) {
    TwoQueues t;
    t.StopByCount(100);
    t.m.Run();
    ASSERT_EQ(t.m.LastRunEnd(), rnCriterion);
    t.StopByCount(1000);
    t.RunFailing();
    ASSERT_EQ(t.m.LastRunEnd(), rnMemoryLimit);
    EXPECT_TRUE(t.m.OutOfMemory());
    EXPECT_EQ(t.q1->RequestCount(), 64u);
    EXPECT_EQ(t.q2->RequestCount(), 64u);
    EXPECT_EQ(t.m.FullestObject(), t.q1->index);
    EXPECT_EQ(RunEndMessage(t.m).rfind("Не хватило памяти для заявок модели. Больше всего их в "
                                       "объекте \"Q1\".\nПрогон остановлен ",
                                       0),
              0u)
        << RunEndMessage(t.m);
}

} // namespace
