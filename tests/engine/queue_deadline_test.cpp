// A queue whose waiting requests leave at random deadlines of their own finds the next one in a
// heap. These tests hold it to the scan it replaced: the same request refused or taken at every
// step, above all among equal deadlines, and the same time of the queue's next event, sign of a
// zero included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "queue_access.h"
#include "test_models.h"

namespace {

bool SameRequest(const QueueRequest& a, const QueueRequest& b) {
    return a.type == b.type && std::memcmp(&a.arrivalTime, &b.arrivalTime, sizeof(float)) == 0 &&
           std::memcmp(&a.deadline, &b.deadline, sizeof(float)) == 0 &&
           std::memcmp(&a.birthTime, &b.birthTime, sizeof(float)) == 0;
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The waiting requests as the queue kept them before: one sequence per priority class, the
// next deadline found by scanning them all, the request due found as the last one in order with
// that deadline, and a request taken out of the middle closing the gap.
class ScanQueue {
public:
    ScanQueue(uint8_t classes, uint8_t rule) : rings_(classes), rule_(rule) {}

    void Receive(const QueueRequest& q, uint8_t cls) {
        if (waiting_ == 0)
            nextTimeout = q.deadline;
        else if (nextTimeout > q.deadline)
            nextTimeout = q.deadline;
        rings_[cls].push_back(q);
        ++waiting_;
    }

    // As CQueue::TakeRequest; the random rule draws from the source.
    QueueRequest Take(const std::vector<uint8_t>& flags, bool acceptsAll) {
        const auto accepted = [&](const QueueRequest& q) {
            return acceptsAll || (q.type < flags.size() && flags[q.type]);
        };
        std::vector<QueueRequest>* ring = nullptr;
        size_t position = 0;
        if (rule_ == srRandom) {
            std::vector<QueueRequest>& only = rings_[0];
            if (waiting_ > 0 && !only.empty()) {
                const size_t size = only.size();
                const size_t k = size_t(uint32_t(RandomInt()) % waiting_);
                if (k < size && accepted(only[k])) {
                    ring = &only;
                    position = k;
                }
                for (size_t off = 1; ring == nullptr && (off <= k || k + off < size); ++off) {
                    if (off <= k && accepted(only[k - off])) {
                        ring = &only;
                        position = k - off;
                    } else if (k + off < size && accepted(only[k + off])) {
                        ring = &only;
                        position = k + off;
                    }
                }
            }
        } else {
            for (std::vector<QueueRequest>& candidate : rings_) {
                for (size_t i = 0; i < candidate.size(); ++i) {
                    const size_t p = rule_ == srLifo ? candidate.size() - 1 - i : i;
                    if (accepted(candidate[p])) {
                        ring = &candidate;
                        position = p;
                        break;
                    }
                }
                if (ring != nullptr)
                    break;
            }
        }
        if (ring == nullptr)
            return QueueRequest{kNone, 0, 0.0f, 0.0f, 0.0f};
        const QueueRequest r = (*ring)[position];
        ring->erase(ring->begin() + ptrdiff_t(position));
        --waiting_;
        if (waiting_ > 0 && r.deadline == nextTimeout)
            nextTimeout = Earliest();
        return r;
    }

    // Whether some request has the deadline the next event comes at.
    bool Due() const {
        for (const auto& ring : rings_) {
            for (const QueueRequest& q : ring) {
                if (q.deadline == nextTimeout)
                    return true;
            }
        }
        return false;
    }

    QueueRequest Timeout() {
        std::vector<QueueRequest>* ring = nullptr;
        size_t position = 0;
        for (auto& candidate : rings_) {
            for (size_t i = 0; i < candidate.size(); ++i) {
                if (candidate[i].deadline == nextTimeout) {
                    ring = &candidate;
                    position = i;
                }
            }
        }
        const QueueRequest r = (*ring)[position];
        ring->erase(ring->begin() + ptrdiff_t(position));
        --waiting_;
        nextTimeout = Earliest();
        return r;
    }

    float Earliest() const {
        float earliest = kNoMinimum;
        for (const auto& ring : rings_) {
            for (const QueueRequest& q : ring)
                earliest = std::min(earliest, q.deadline);
        }
        return earliest;
    }

    const std::vector<std::vector<QueueRequest>>& Rings() const { return rings_; }
    uint32_t Waiting() const { return waiting_; }

    float nextTimeout = -1.0f;

private:
    std::vector<std::vector<QueueRequest>> rings_;
    uint8_t rule_;
    uint32_t waiting_ = 0;
};

struct DeadlineCase {
    const char* name;
    uint8_t rule;
    bool priority;
};

class QueueDeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

// Random steps of arrivals, takes by channels of all or some types, timeouts and time passing,
// with waiting limits that give many equal deadlines: constant ones whose sums meet (1 + 3 and
// 2 + 2), zero and negative zero at time zero, infinite ones that no scan ever finds earliest,
// and random ones. After every step both queues hold the same requests in the same order.
TEST_P(QueueDeadlineTest, RefusesAndTakesAsTheScanDid) {
    const DeadlineCase& c = GetParam();
    TestModel t(4);
    CQueue* q = t.m.AddQueue("Q");
    q->selectionRule = c.rule;
    q->waitLimitRule = wlRandom;
    q->usePriority = c.priority ? 1 : 0;
    if (c.priority) {
        t.m.RequestType(0)->priority = 2;
        t.m.RequestType(1)->priority = 0;
        t.m.RequestType(2)->priority = 2;
        t.m.RequestType(3)->priority = 1;
    }
    const float inf = std::numeric_limits<float>::infinity();
    q->waitLimitLaws = {Det(2.0f), Det(3.0f), Uni(0.0f, 2.0f), Det(1.0f)};
    ResetRandomSource();
    t.m.InitRun();
    const uint8_t classes = q->classCount;
    ASSERT_EQ(classes, c.priority ? 3 : 1);
    ScanQueue scan(classes, c.rule);
    const auto classOf = [&](uint8_t type) {
        return classes <= 1 ? uint8_t(0) : q->classOfType[type];
    };

    std::mt19937 steps(20240611u + c.rule * 7u + (c.priority ? 1u : 0u));
    float birth = 0.0f;
    t.m.now = 0.0f;
    size_t refused = 0;
    size_t taken = 0;
    for (int step = 0; step < 60000; ++step) {
        // Arrivals now and then in bursts, the queue kept to a few hundred.
        unsigned action = steps() % 100;
        if (action < 35 && scan.Waiting() > 400)
            action = 80;
        // A phase at time zero mixes both zeros; later the limits of type 3 turn infinite.
        if (step == 20000) {
            q->waitLimitLaws[3] = Det(inf);
            t.m.now = 1.0f;
        }
        if (step < 2000 && action >= 95) {
            t.m.now = (steps() % 2) ? -0.0f : 0.0f;
            q->waitLimitLaws[3] = Det((steps() % 2) ? -0.0f : 0.0f);
            continue;
        }
        if (action < 35) {
            const unsigned burst = steps() % 10 == 0 ? 1 + steps() % 60 : 1;
            for (unsigned k = 0; k < burst; ++k) {
                const uint8_t type = uint8_t(steps() % 4);
                birth = float(double(birth) + 1.0);
                const auto saved = random_source::current;
                q->Receive(Request{type, birth});
                random_source::current = saved;
                const float d = float(std::max(SampleLaw(q->waitLimitLaws[type]), 0.0));
                scan.Receive(
                    QueueRequest{type, 0, t.m.now, float(double(t.m.now) + double(d)), birth},
                    classOf(type));
            }
        } else if (action < 62) {
            std::vector<uint8_t> flags(4);
            for (uint8_t& flag : flags)
                flag = uint8_t(steps() % 3 != 0);
            const bool all = steps() % 2 == 0;
            if (!q->CanGive(all ? std::vector<uint8_t>(4, 1) : flags))
                continue;
            const auto saved = random_source::current;
            const QueueRequest got = q->TakeRequest(flags, all);
            const auto after = random_source::current;
            random_source::current = saved;
            const QueueRequest expected = scan.Take(flags, all);
            ASSERT_EQ(random_source::current.state, after.state);
            ASSERT_TRUE(SameRequest(got, expected)) << "take at step " << step;
            taken += got.type != kNone;
        } else if (action < 95) {
            if (scan.Waiting() == 0 || !scan.Due())
                continue;
            t.m.now = std::max(t.m.now, scan.nextTimeout);
            scan.Timeout();
            q->ProcessEvent();
            ++refused;
        } else {
            t.m.now = float(double(t.m.now) + double(steps() % 3));
        }
        // Both hold the same requests in the same order, and list the next event alike.
        const std::vector<std::vector<QueueRequest>> real = QueueTestAccess::Waiting(*q);
        ASSERT_EQ(real.size(), scan.Rings().size());
        for (size_t k = 0; k < real.size(); ++k) {
            ASSERT_EQ(real[k].size(), scan.Rings()[k].size()) << "step " << step;
            for (size_t i = 0; i < real[k].size(); ++i)
                ASSERT_TRUE(SameRequest(real[k][i], scan.Rings()[k][i])) << "step " << step;
        }
        ASSERT_EQ(q->RequestCount(), scan.Waiting());
        if (scan.Waiting() > 0) {
            ASSERT_TRUE(SameBits(q->nextTimeout, scan.nextTimeout))
                << "step " << step << ": " << q->nextTimeout << " " << scan.nextTimeout;
        }
    }
    // The steps reached what they are for.
    EXPECT_GT(refused, 5000u);
    EXPECT_GT(taken, 5000u);
}

INSTANTIATE_TEST_SUITE_P(Rules, QueueDeadlineTest,
                         ::testing::Values(DeadlineCase{"Fifo", srFifo, false},
                                           DeadlineCase{"Lifo", srLifo, false},
                                           DeadlineCase{"Random", srRandom, false},
                                           DeadlineCase{"FifoClasses", srFifo, true},
                                           DeadlineCase{"LifoClasses", srLifo, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A request refused at its deadline leaves the others where they wait, and the requests gone
// from the middle never hold more storage than those still waiting (and a few).
TEST(QueueDeadlineStorageTest, ATimeoutMovesNoOtherRequestAndGapsStayBounded) {
    TestModel t;
    CQueue* q = t.m.AddQueue("Q");
    q->waitLimitRule = wlRandom;
    q->waitLimitLaws = {Det(1e6f)};
    ResetRandomSource();
    t.m.InitRun();
    // The first waits longest of all, so it keeps the front while those behind it leave.
    q->Receive(Request{0, 0.0f});
    q->waitLimitLaws = {Uni(1.0f, 1000.0f)};
    for (int i = 1; i <= 4000; ++i)
        q->Receive(Request{0, float(i)});
    const RequestRing& ring = QueueTestAccess::Run(*q).rings[0];
    std::vector<const QueueRequest*> where(4001);
    for (size_t i = 0; i < ring.Size(); ++i)
        where[size_t(ring.At(i).birthTime)] = &ring.At(i);
    t.m.now = q->nextTimeout;
    q->ProcessEvent();
    size_t moved = 0;
    for (size_t i = 0; i < ring.Size(); ++i) {
        const QueueRequest& r = ring.At(i);
        moved += !r.gone && &r != where[size_t(r.birthTime)];
    }
    EXPECT_EQ(moved, 0u);
    while (q->RequestCount() > 1) {
        t.m.now = q->nextTimeout;
        q->ProcessEvent();
        EXPECT_LE(ring.Size(), 2 * size_t(q->RequestCount()) + 33);
    }
    EXPECT_EQ(q->nextTimeout, 1e6f);
}

} // namespace
