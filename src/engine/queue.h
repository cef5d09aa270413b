// A queue (accumulator) where requests wait for a channel, with selection rules, priority
// classes, a length limit and waiting-time limits.
#pragma once

#include <span>

#include "engine/model_time.h"
#include "engine/qs_object.h"
#include "engine/request_ring.h"
#include "stat/random_stat.h"

SMO_ENGINE_BEGIN

enum SelectionRule : uint8_t {
    srFifo = 0,
    srLifo = 1,
    srRandom = 2,
    srLeastTimeLeft = 3,
};

enum WaitLimitRule : uint8_t {
    wlNone = 0,
    wlRandom = 1,
    wlFixed = 2,
};

class CQueue final : public CQSObject {
public:
    // What a run reads at every request follows the common part, so that it shares few cache
    // lines: these settings, then the run state.
    ModelTime nextTimeout = -1.0f; // run-only
    float waitLimit = 0.0f;
    uint32_t lengthLimit = 0; // 0: no limit
    uint8_t classCount = 0;   // run-only
    uint8_t selectionRule = srFifo;
    uint8_t usePriority = 0;
    uint8_t waitLimitRule = wlNone;

private:
    // Placed so that its two inline entries start a cache line (a run state test checks it).
    QueueRun run_;

public:
    uint8_t lengthLimited = 0;
    // Per-entry arrays (entry 0 all types, t + 1 type t); the statistics are empty until a run
    // (or a model file with results) fills them. During a run the counts, sums and extremes of
    // inputCounts, inQueue, maxLength, zeroWaitCount and the wait times are kept per entry in
    // the queue's run figures and written here when the run ends.
    std::vector<uint32_t> inQueue;
    std::vector<uint32_t> maxLength;
    std::vector<uint32_t> zeroWaitCount;
    std::vector<float> waitTime;
    std::vector<float> minWaitTime;
    std::vector<float> maxWaitTime;
    std::vector<uint8_t> admitted; // per type; a run reads it as it was at Init
    std::vector<uint8_t> lengthHistOn;
    std::vector<uint8_t> waitHistOn;
    std::vector<uint8_t> classOfType; // run-only, per type; empty without classes
    std::vector<float> refusals;
    std::vector<DLaw> waitLimitLaws;                       // per type; empty while absent
    std::vector<std::unique_ptr<CFDistribution>> waitHist; // an entry may be null
    std::vector<float> avgLength;
    std::vector<std::unique_ptr<CIDistribution>> lengthHist; // an entry may be null

    CQueue();

    // The waiting-limit law of a type; the default law while waitLimitLaws is absent.
    DLaw WaitLimitLaw(uint8_t type) const {
        return type < waitLimitLaws.size() ? waitLimitLaws[type] : DLaw{};
    }

    void Init() override;
    void Finish() override;
    void RestartStatistics(ModelTime at) override;
    void Receive(Request request);
    // Refuses the request whose random deadline is now.
    void ProcessEvent();
    // In line: asked at every request that comes this way.
    bool CanAccept(uint8_t type) {
        if (!run_.admitsAll && !admitted[type])
            return false;
        if (run_.purges)
            PurgeExpired();
        return lengthLimit == 0 || run_.entries[0].waiting < lengthLimit;
    }
    // Whether a channel with these accepted flags (one per request type) could take a request.
    bool CanGive(const std::vector<uint8_t>& accepted);
    // CanGive for a channel that accepts every type.
    bool CanGiveAny() {
        if (run_.entries[0].waiting == 0)
            return false;
        if (run_.purges)
            PurgeExpired();
        return run_.entries[0].waiting > 0;
    }
    // The requests of an entry waiting now, during a run as after it.
    uint32_t Waiting(size_t entry) const {
        if (run_.entries != nullptr)
            return run_.entries[entry].waiting;
        return entry < inQueue.size() ? inQueue[entry] : 0;
    }
    uint32_t RequestCount() const { return Waiting(0); }
    // The requests of every type taken in since the statistics started, during a run.
    uint64_t TakenIn() const {
        uint64_t total = 0;
        for (size_t e = 1; e < inputCounts.size(); ++e)
            total += run_.entries[e].inputs;
        return total;
    }
    // The waits of every type recorded since the statistics started (of the requests that left
    // the queue after waiting), during a run.
    double WaitedSoFar() const {
        double total = 0.0;
        for (size_t e = 1; e < inputCounts.size(); ++e)
            total += double(run_.entries[e].waitSum);
        return total;
    }
    // The longest the queue has been since the statistics started, during a run as after it.
    uint32_t LongestSoFar() const {
        if (run_.entries != nullptr)
            return run_.entries[0].maxLength;
        return maxLength.empty() ? 0 : maxLength[0];
    }
    void Save(ModelWriter& out) override;
    bool Load(ModelReader& in) override;

    // Removes and returns the request a channel with these accepted flags is to serve. Only
    // after CanGive with the same flags was true.
    // acceptsAll: the flags are all set (CanGiveAny was asked).
    QueueRequest TakeRequest(const std::vector<uint8_t>& accepted, bool acceptsAll = false);

    std::unique_ptr<CQSObject> Clone(CQueuingSystem& owner, bool withResults) const override;
    void RequestTypeAdded() override;
    void RequestTypeDeleted(uint8_t type) override;

    // Whether the waiting requests leave at deadlines of their own, as events of the queue.
    bool UsesTimeoutEvents() const {
        return waitLimitRule == wlRandom && selectionRule != srLeastTimeLeft;
    }

    // Sizes the per-type settings and the per-entry flags and histograms for n request types.
    void SizeForTypes(uint8_t n);

private:
    // The tests of the run state: its cache lines, and its rest between runs; and the queue's.
    friend struct RunStateTestAccess;
    friend struct QueueTestAccess;

    // The run state, from Init and Finish.
    void BeginRun();
    void EndRun();
    // The priority classes of the run: classCount, classOfType and a ring per class.
    void BuildPriorityClasses();
    // Refuses every waiting request whose deadline has passed, in deadline order.
    void PurgeExpired();
    RequestRing& ClassOf(uint8_t type) {
        // One class: the type map, far from the run state, need not be read.
        return run_.rings[classCount <= 1 ? 0 : classOfType[type]];
    }
    std::span<RequestRing> Rings() const { return {run_.rings, classCount}; }
    // The run figures start as at the start of a run (BeginRun) or of the statistics
    // (RestartStatistics).
    void ResetEntries(ModelTime at, bool keepLengths);
    // change: +1 or -1, applied to the entry's count of waiting requests already. In line,
    // as they come at almost every request; the histograms, when kept, are called.
    void RecordLengthChange(uint8_t type, ModelTime at, int change) {
        if (run_.lengthHistograms)
            AddLengthWeights(type, at, change);
        run_.entries[size_t(type) + 1].lastChange = at;
        run_.entries[0].lastChange = at;
    }
    void RecordWait(uint8_t type, ModelTime wait) {
        QueueEntryRun& entry = run_.entries[size_t(type) + 1];
        entry.waitSum = ModelTime(double(entry.waitSum) + double(wait));
        if (wait < entry.minWait)
            entry.minWait = wait;
        if (wait > entry.maxWait)
            entry.maxWait = wait;
        if (run_.waitHistograms)
            AddWaitValues(type, wait);
    }
    void AddLengthWeights(uint8_t type, ModelTime at, int change);
    void AddWaitValues(uint8_t type, float wait);
    // Smallest deadline among the waiting requests below kNoMinimum, which it is when there is
    // none: the time of a timed queue's next event, from the top of its heap.
    ModelTime EarliestDeadline() const;
    // The timed queue's heap of deadlines (QueueRun::deadlines).
    bool DeadlineFirst(const DeadlineNode& a, const DeadlineNode& b) const;
    void PlaceDeadline(size_t node);
    void DeadlineUp(size_t node);
    void DeadlineDown(size_t node);
    void AddDeadline(uint8_t cls, size_t position);
    void RemoveDeadline(size_t node);
    // Points the nodes of a ring's first `count` requests at their places again, after the
    // places moved.
    void RelinkDeadlines(uint8_t cls, size_t count);
    // A timed queue: the request waits in its class's ring, its deadline in the heap.
    void PushTimed(const QueueRequest& request);
    // Takes the request at `position` of ring `cls` out of a timed queue's ring and heap.
    void TakeOutTimed(uint8_t cls, size_t position);
    QueueRequest TakeTimedRequest(const std::vector<uint8_t>& accepted, bool acceptsAll);
    void Refuse(const QueueRequest& request, ModelTime birthTime);
    // Takes a removed request out of the counts of waiting requests.
    void Remove(const QueueRequest& request);
};

SMO_ENGINE_END
