/*
 * Keeps requests that no receiver can take yet and lets them go when a channel asks for one or
 * when their waiting limit runs out. Init sizes the per-entry arrays and sets up run_, which the
 * run updates in place; Finish writes it back to the arrays and turns sums into means and shares.
 * Receive passes a request straight on or stores it in a ring, and TakeRequest, PurgeExpired or
 * ProcessEvent removes it. Fixed limits and least-time-left selection are enforced late, by
 * PurgeExpired before the queue is consulted; random limits under the other selection rules use a
 * heap of deadlines, linked both ways with the rings, and the model's event list.
 */
#include "engine/queue.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

#include "engine/object_calls.h"
#include "engine/queuing_system.h"

SMO_ENGINE_BEGIN

CQueue::CQueue() : CQSObject(okQueue) {
    SizeForTypes(0);
}

// Existing settings survive the resize: a new type starts admitted and with its histograms off.
// Histogram objects are made here for entry 0 alone; the other entries stay null until Init finds
// their flag set.
void CQueue::SizeForTypes(uint8_t n) {
    const size_t entries = size_t(n) + 1;
    admitted.resize(n, 1);
    lengthHistOn.resize(entries, 0);
    waitHistOn.resize(entries, 0);
    waitHist.resize(entries);
    lengthHist.resize(entries);
    if (!waitHist[0])
        waitHist[0] = std::make_unique<CFDistribution>();
    if (!lengthHist[0])
        lengthHist[0] = std::make_unique<CIDistribution>();
}

// The arrays must have their full size before BeginRun, which takes the number of entries from
// inQueue and reads the admitted and histogram flags that SizeForTypes may just have extended.
void CQueue::Init() {
    const uint8_t n = model->requestTypeCount;
    const size_t entries = size_t(n) + 1;
    ResetInputCounts();
    inQueue.assign(entries, 0);
    refusals.assign(entries, 0.0f);
    waitTime.assign(entries, 0.0f);
    minWaitTime.assign(entries, kNoMinimum);
    maxWaitTime.assign(entries, 0.0f);
    avgLength.assign(entries, 0.0f);
    maxLength.assign(entries, 0);
    zeroWaitCount.assign(entries, 0);
    SizeForTypes(n);
    for (size_t e = 0; e < entries; ++e) {
        if (waitHistOn[e]) {
            if (!waitHist[e])
                waitHist[e] = std::make_unique<CFDistribution>();
            waitHist[e]->Prepare();
        }
        if (lengthHistOn[e]) {
            if (!lengthHist[e])
                lengthHist[e] = std::make_unique<CIDistribution>();
            lengthHist[e]->Prepare();
        }
    }
    nextTimeout = -1.0f;
    BeginRun();
}

void CQueue::BeginRun() {
    BeginSenderRun();
    QueueRun& run = run_;
    run.admitsAll = AllFlagsSet(admitted);
    // Under these two rules the front of each ring has its earliest deadline, so PurgeExpired can
    // work from the fronts. Random limits under another selection rule have no such order and go
    // through the heap instead.
    run.purges = waitLimitRule == wlFixed || selectionRule == srLeastTimeLeft;
    run.timed = UsesTimeoutEvents();
    run.lengthHistograms = AnyFlagSet(lengthHistOn);
    run.waitHistograms = AnyFlagSet(waitHistOn);
    const size_t entries = inQueue.size();
    // One request type needs two entries, its own and the one for all types, and these fit in
    // line; more types move to the vector. The pointer must be set before ResetEntries, which
    // writes through it.
    if (entries <= run.inlineEntries.size()) {
        run.entries = run.inlineEntries.data();
    } else {
        run.moreEntries.resize(entries);
        run.entries = run.moreEntries.data();
    }
    ResetEntries(0.0f, false);
    run.refusals.assign(entries, 0);
    BuildPriorityClasses();
}

// Copies the run figures to the result arrays if a run was started, then puts the run state to
// rest. Clearing run.entries is what makes Waiting and LongestSoFar read the arrays again.
void CQueue::EndRun() {
    QueueRun& run = run_;
    if (run.entries != nullptr) {
        // During a run entry 0 keeps just the waiting count and the longest length; its inputs,
        // zero waits, wait sum and refusals are still zero here, and Finish adds them up from the
        // types.
        for (size_t e = 0; e < inputCounts.size(); ++e) {
            const QueueEntryRun& entry = run.entries[e];
            inQueue[e] = entry.waiting;
            inputCounts[e] = entry.inputs;
            maxLength[e] = entry.maxLength;
            zeroWaitCount[e] = entry.zeroWaits;
            waitTime[e] = entry.waitSum;
            minWaitTime[e] = entry.minWait;
            maxWaitTime[e] = entry.maxWait;
            refusals[e] = float(run.refusals[e]);
        }
    }
    // The sequences keep their storage for the next run.
    for (RequestRing& ring : Rings())
        ring.Clear();
    run.deadlines.clear();
    run.zeroDeadlines = run.negativeZeroDeadlines = 0;
    run.entries = nullptr;
    run.admitsAll = false;
    run.purges = false;
    run.timed = false;
    run.lengthHistograms = run.waitHistograms = true;
    EndSenderRun();
}

// Setting lastChange to the given time makes the first length weight start there, so time before a
// restart is not counted.
void CQueue::ResetEntries(ModelTime at, bool keepLengths) {
    const size_t entries = inQueue.size();
    for (size_t e = 0; e < entries; ++e) {
        QueueEntryRun& entry = run_.entries[e];
        if (keepLengths) {
            // The longest queue from now on is at least the one there is.
            entry.maxLength = entry.waiting;
        } else {
            entry.waiting = 0;
            entry.maxLength = 0;
        }
        entry.inputs = 0;
        entry.zeroWaits = 0;
        entry.lastChange = at;
        entry.waitSum = 0.0f;
        entry.minWait = kNoMinimum;
        entry.maxWait = 0.0f;
    }
}

// Types of equal priority share a class, numbered from the lowest priority value up, and the take
// methods search class 0 first. With priorities 5, 2 and 5 for types 0, 1 and 2, type 1 gets class
// 0, types 0 and 2 get class 1, and classCount is 2. Random and least-time-left selection work on
// one ring, so they get one class whatever usePriority says.
void CQueue::BuildPriorityClasses() {
    const uint8_t n = model->requestTypeCount;
    classOfType.clear();
    classCount = 1;
    if (usePriority && (selectionRule == srFifo || selectionRule == srLifo)) {
        std::vector<uint8_t> order;
        for (uint8_t t = 0; t < n; ++t) {
            if (admitted[t])
                order.push_back(t);
        }
        std::stable_sort(order.begin(), order.end(), [this](uint8_t a, uint8_t b) {
            return model->requestTypes[a]->priority < model->requestTypes[b]->priority;
        });
        // Types not admitted never wait here; class 0 keeps their entries valid.
        classOfType.assign(n, 0);
        uint8_t cls = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            // The types are sorted by now, so a priority that differs from the one before it
            // starts a new class.
            if (i > 0 && model->requestTypes[order[i]]->priority !=
                             model->requestTypes[order[i - 1]]->priority)
                ++cls;
            classOfType[order[i]] = cls;
        }
        classCount = uint8_t(cls + 1);
    }
    if (classCount == 1) {
        run_.rings = &run_.inlineRing;
    } else {
        run_.moreRings.resize(classCount);
        run_.rings = run_.moreRings.data();
    }
    // Rings may still hold storage from an earlier run, so each is emptied. A timed queue also
    // needs a tag beside each request, to hold the index of its heap node; this must be on before
    // the first PushTimed.
    for (RequestRing& ring : Rings()) {
        ring.Clear();
        ring.KeepTags(run_.timed);
    }
    run_.deadlines.clear();
    run_.zeroDeadlines = run_.negativeZeroDeadlines = 0;
}

// Waiting requests keep their arrival times, so one that came before the restart still adds its
// whole wait when it leaves. Their inputs, however, were counted before the restart and are gone.
void CQueue::RestartStatistics(ModelTime at) {
    std::fill(run_.refusals.begin(), run_.refusals.end(), 0u);
    ResetEntries(at, true);
    for (size_t e = 0; e < inputCounts.size(); ++e) {
        if (e < waitHistOn.size() && waitHistOn[e] && waitHist[e])
            waitHist[e]->Prepare();
        if (e < lengthHistOn.size() && lengthHistOn[e] && lengthHist[e])
            lengthHist[e]->Prepare();
    }
}

// Credits the length that has just ended with the time it lasted. The counts are already changed
// and lastChange is not yet, so waiting - change is the old length: going from 2 to 3 at time 10,
// after a change at time 4, adds weight 6 to length 2.
void CQueue::AddLengthWeights(uint8_t type, ModelTime at, int change) {
    const size_t e = size_t(type) + 1;
    const QueueEntryRun& entry = run_.entries[e];
    const QueueEntryRun& all = run_.entries[0];
    if (lengthHistOn[e])
        lengthHist[e]->AddWeighted(int32_t(entry.waiting) - change,
                                   float(double(at) - double(entry.lastChange)));
    if (lengthHistOn[0])
        lengthHist[0]->AddWeighted(int32_t(all.waiting) - change,
                                   float(double(at) - double(all.lastChange)));
}

void CQueue::AddWaitValues(uint8_t type, float wait) {
    const size_t e = size_t(type) + 1;
    if (waitHistOn[e])
        waitHist[e]->AddValue(wait);
    if (waitHistOn[0])
        waitHist[0]->AddValue(wait);
}

ModelTime CQueue::EarliestDeadline() const {
    if (run_.deadlines.empty())
        return kNoMinimum;
    const ModelTime earliest = run_.deadlines[0].deadline;
    // As a scan taking the smaller of two would: infinity is no smaller than kNoMinimum, and a
    // zero keeps the sign of the first zero in the rings' order.
    if (!(earliest < kNoMinimum))
        return kNoMinimum;
    // Nonzero times, and zeros that are all positive, need no further care. If each zero is
    // negative the answer is -0; the rings are scanned only when both signs are present.
    if (earliest != 0.0f || run_.negativeZeroDeadlines == 0)
        return earliest;
    if (run_.negativeZeroDeadlines == run_.zeroDeadlines)
        return -0.0f;
    for (const RequestRing& ring : Rings()) {
        for (size_t i = 0; i < ring.Size(); ++i) {
            if (!ring.At(i).gone && ring.At(i).deadline == 0.0f)
                return ring.At(i).deadline;
        }
    }
    return earliest;
}

// The order of the heap. Equal deadlines are settled by the higher class and then by the position
// nearer the back, so of two requests in one ring with deadline 7, at positions 0 and 3, the one
// at 3 is refused first. Positions are worked out from places at each comparison, so a node's
// place must be current whenever the heap is reordered.
bool CQueue::DeadlineFirst(const DeadlineNode& a, const DeadlineNode& b) const {
    if (a.deadline != b.deadline)
        return a.deadline < b.deadline;
    if (a.cls != b.cls)
        return a.cls > b.cls;
    return run_.rings[a.cls].PositionOf(a.place) > run_.rings[b.cls].PositionOf(b.place);
}

// Writes the link from ring to heap. A node names its request's place and the tag at that place
// names the node, so each move of a node within the heap must be followed by this call.
void CQueue::PlaceDeadline(size_t node) {
    const DeadlineNode& n = run_.deadlines[node];
    run_.rings[n.cls].TagOfPlace(n.place) = uint32_t(node);
}

// Moves later parents down into the gap and writes the moving node once, at the end. That last
// PlaceDeadline runs even if nothing moved, and it is what gives a newly added node its tag.
void CQueue::DeadlineUp(size_t node) {
    std::vector<DeadlineNode>& heap = run_.deadlines;
    const DeadlineNode moving = heap[node];
    while (node > 0) {
        const size_t parent = (node - 1) / 2;
        if (!DeadlineFirst(moving, heap[parent]))
            break;
        heap[node] = heap[parent];
        PlaceDeadline(node);
        node = parent;
    }
    heap[node] = moving;
    PlaceDeadline(node);
}

// The counterpart of DeadlineUp: the earlier of the children 2 * node + 1 and 2 * node + 2 rises
// into the gap until neither comes before the moving node.
void CQueue::DeadlineDown(size_t node) {
    std::vector<DeadlineNode>& heap = run_.deadlines;
    const DeadlineNode moving = heap[node];
    const size_t n = heap.size();
    for (;;) {
        size_t child = 2 * node + 1;
        if (child >= n)
            break;
        if (child + 1 < n && DeadlineFirst(heap[child + 1], heap[child]))
            ++child;
        if (!DeadlineFirst(heap[child], moving))
            break;
        heap[node] = heap[child];
        PlaceDeadline(node);
        node = child;
    }
    heap[node] = moving;
    PlaceDeadline(node);
}

void CQueue::AddDeadline(uint8_t cls, size_t position) {
    RequestRing& ring = run_.rings[cls];
    const ModelTime deadline = ring.At(position).deadline;
    const size_t place = ring.PlaceOf(position);
    // A deadline that is not a number equals no time: no event refuses its request.
    if (deadline != deadline) {
        // The tag has to be written even without a node, because TakeOutTimed reads it to decide
        // whether there is a heap entry to remove. Such a request waits until a channel takes it.
        ring.TagOfPlace(place) = QueueRun::kNoNode;
        return;
    }
    // Both signs compare equal to zero, so signbit tells them apart. RemoveDeadline must undo
    // exactly these counts, as EarliestDeadline relies on them.
    if (deadline == 0.0f) {
        ++run_.zeroDeadlines;
        if (std::signbit(deadline))
            ++run_.negativeZeroDeadlines;
    }
    run_.deadlines.push_back(DeadlineNode{deadline, uint32_t(place), cls});
    DeadlineUp(run_.deadlines.size() - 1);
}

void CQueue::RemoveDeadline(size_t node) {
    std::vector<DeadlineNode>& heap = run_.deadlines;
    const ModelTime deadline = heap[node].deadline;
    if (deadline == 0.0f) {
        --run_.zeroDeadlines;
        if (std::signbit(deadline))
            --run_.negativeZeroDeadlines;
    }
    const size_t last = heap.size() - 1;
    if (node != last) {
        heap[node] = heap[last];
        heap.pop_back();
        PlaceDeadline(node);
        // The last node may come from another branch, so it can belong higher as well as lower. In
        // a heap of 1, 10, 2, 11, 12, 3, removing 11 puts 3 below 10, and it has to rise.
        if (node > 0 && DeadlineFirst(heap[node], heap[(node - 1) / 2]))
            DeadlineUp(node);
        else
            DeadlineDown(node);
    } else {
        heap.pop_back();
    }
}

// Finds each node through the tag at the request's new place, so it relies on tags having moved
// along with their requests. Gone requests are skipped because their nodes have left the heap and
// their tags may name another request's node.
void CQueue::RelinkDeadlines(uint8_t cls, size_t count) {
    RequestRing& ring = run_.rings[cls];
    for (size_t i = 0; i < count; ++i) {
        if (ring.At(i).gone)
            continue;
        const size_t place = ring.PlaceOf(i);
        const uint32_t node = ring.TagOfPlace(place);
        if (node != QueueRun::kNoNode)
            run_.deadlines[node].place = uint32_t(place);
    }
}

void CQueue::PushTimed(const QueueRequest& request) {
    const uint8_t cls = classCount <= 1 ? 0 : classOfType[request.type];
    RequestRing& ring = run_.rings[cls];
    // Growth is noticed by comparing capacities. The old nodes must be relinked before
    // AddDeadline, since settling a tie there turns their places into positions; the count leaves
    // out the new request, whose tag is not set yet.
    const size_t capacity = ring.Capacity();
    ring.PushBack(request);
    // Grown storage moved every place; the new request has no node yet.
    if (ring.Capacity() != capacity)
        RelinkDeadlines(cls, ring.Size() - 1);
    AddDeadline(cls, ring.Size() - 1);
}

// Marks the request as gone instead of closing the gap, so the places held by the other heap nodes
// stay valid. The caller must copy the request first.
void CQueue::TakeOutTimed(uint8_t cls, size_t position) {
    RequestRing& ring = run_.rings[cls];
    const uint32_t node = ring.TagOfPlace(ring.PlaceOf(position));
    if (node != QueueRun::kNoNode)
        RemoveDeadline(node);
    ring.MarkGone(position);
    // The gone requests stay at most as many as those waiting (and a few): the storage is
    // bounded by the requests waiting, at a cost of one move a request.
    if (ring.Gone() > 32 && ring.Gone() > ring.Size() / 2) {
        ring.Compact();
        RelinkDeadlines(cls, ring.Size());
    }
}

// Must come before RecordLengthChange, which expects counts that already reflect the removal.
void CQueue::Remove(const QueueRequest& request) {
    --run_.entries[size_t(request.type) + 1].waiting;
    --run_.entries[0].waiting;
}

bool CQueue::CanGive(const std::vector<uint8_t>& flags) {
    // An empty queue has nothing to purge either.
    if (run_.entries[0].waiting == 0)
        return false;
    // Expired requests go first, so a channel is not promised one that has run out of time. The
    // purge may empty the queue, in which case the searches below find nothing.
    if (run_.purges)
        PurgeExpired();
    // The number of types is one less than the number of entries; flags beyond it are ignored.
    const size_t n = std::min(flags.size(), inQueue.size() - 1);
    if (run_.entries[0].waiting < n) {
        // Fewer requests than types: look at the waiting requests themselves.
        for (const RequestRing& ring : Rings()) {
            for (size_t i = 0; i < ring.Size(); ++i) {
                const uint8_t t = ring.At(i).type;
                if (t < n && flags[t] && !ring.At(i).gone)
                    return true;
            }
        }
        return false;
    }
    for (size_t t = 0; t < n; ++t) {
        if (flags[t] && run_.entries[t + 1].waiting > 0)
            return true;
    }
    return false;
}

// Expired requests leave before the newcomer is counted or routed. It then goes straight to a
// receiver if possible, and otherwise gets its deadline, its place in a ring and, in a timed
// queue, its heap node and event.
void CQueue::Receive(Request request) {
    CQueuingSystem& m = *model;
    if (run_.purges)
        PurgeExpired();
    const uint8_t t = request.type;
    const size_t e = size_t(t) + 1;
    QueueEntryRun& entry = run_.entries[e];
    ++entry.inputs;
    // A newcomer is offered to a receiver only while none of its own type waits, so it cannot pass
    // one of them on arrival.
    if (entry.waiting == 0) {
        const uint8_t r = ChooseReceiver(t);
        if (r != kNone) {
            ObjectReceive(*m.objects[r], request);
            // A request that goes straight through counts as a zero wait and an input, but leaves
            // the wait extremes, the length and the longest length untouched.
            ++entry.zeroWaits;
            return;
        }
    }
    QueueRequest q{t, 0, m.now, 0.0f, request.birthTime};
    if (waitLimitRule == wlFixed) {
        q.deadline = ModelTime(double(m.now) + double(waitLimit));
    } else if (waitLimitRule == wlRandom) {
        // A negative draw would date the refusal before now; the limit is at least 0.
        const DLaw law = WaitLimitLaw(t);
        const ModelTime d = ModelTime(std::max(SampleLaw(law, index), 0.0));
        q.deadline = ModelTime(double(m.now) + double(d));
    }
    if (waitLimitRule == wlRandom && selectionRule == srLeastTimeLeft) {
        // Searches from the back for the place that keeps the ring in deadline order, with equal
        // deadlines in order of arrival: a new 7 among 3, 7, 9 goes in at position 2. Ring 0 is
        // the only ring under this selection rule.
        RequestRing& ring = run_.rings[0];
        size_t i = ring.Size();
        while (i > 0 && ring.At(i - 1).deadline > q.deadline)
            --i;
        ring.Insert(i, q);
    } else {
        if (waitLimitRule == wlRandom) {
            // The waiting count does not include the new request yet, so zero means the queue is
            // not listed and needs a new event. Otherwise the event moves only if this deadline
            // comes before the one it is listed at.
            if (run_.entries[0].waiting == 0) {
                nextTimeout = q.deadline;
                m.events.AddEvent(index);
            } else if (nextTimeout > q.deadline) {
                nextTimeout = q.deadline;
                m.events.ReplaceHead(index);
            }
            PushTimed(q);
        } else {
            ClassOf(t).PushBack(q);
        }
    }
    QueueEntryRun& all = run_.entries[0];
    ++all.waiting;
    ++entry.waiting;
    entry.maxLength = std::max(entry.maxLength, entry.waiting);
    all.maxLength = std::max(all.maxLength, all.waiting);
    RecordLengthChange(t, m.now, +1);
}

void CQueue::Refuse(const QueueRequest& request, ModelTime birthTime) {
    model->Refuse(Request{request.type, birthTime});
}

void CQueue::PurgeExpired() {
    // Without a limit there is no deadline to pass.
    if (waitLimitRule == wlNone)
        return;
    const ModelTime now = model->now;
    // The expired requests of all classes leave in deadline order, so the length statistics
    // of all types see their removals in time order.
    for (;;) {
        RequestRing* expired = nullptr;
        for (RequestRing& ring : Rings()) {
            if (!ring.Empty() && now > ring.Front().deadline &&
                (expired == nullptr || ring.Front().deadline < expired->Front().deadline))
                expired = &ring;
        }
        if (expired == nullptr)
            return;
        const QueueRequest r = expired->Front();
        expired->PopFront();
        Remove(r);
        // The purge can come long after the deadline, so the wait and the length change are dated
        // at the deadline and not at the present time.
        RecordWait(r.type, ModelTime(double(r.deadline) - double(r.arrivalTime)));
        RecordLengthChange(r.type, r.deadline, -1);
        const size_t e = size_t(r.type) + 1;
        ++run_.refusals[e];
        // Shifts the birth time by the delay, so that the age seen now is the age at the deadline.
        // Born at 2, due at 10 and purged at 13, the request is passed on with birth time 5: its
        // age is 8, as it was at time 10.
        Refuse(r, ModelTime(double(now) - double(r.deadline) + double(r.birthTime)));
    }
}

// Chooses by the selection rule among the accepted types and settles the statistics. A result of
// type kNone means nothing suitable was found, and then no count has changed.
QueueRequest CQueue::TakeRequest(const std::vector<uint8_t>& flags, bool acceptsAll) {
    CQueuingSystem& m = *model;
    if (run_.timed)
        return TakeTimedRequest(flags, acceptsAll);
    if (run_.purges)
        PurgeExpired();
    const auto acceptedType = [&flags, acceptsAll](const QueueRequest& q) {
        // A type beyond the end of flags counts as not accepted.
        return acceptsAll || (q.type < flags.size() && flags[q.type]);
    };
    RequestRing* ring = nullptr;
    size_t position = 0;
    if (selectionRule == srRandom) {
        RequestRing& only = run_.rings[0];
        const uint32_t count = run_.entries[0].waiting;
        if (count > 0 && !only.Empty()) {
            const size_t size = only.Size();
            const size_t k = size_t(RandomBelow(count, index));
            if (k < size && acceptedType(only.At(k))) {
                ring = &only;
                position = k;
            }
            // If the drawn request is not accepted, the search spreads outward, trying the lower
            // position first at each distance. With six requests and k = 3 the order is 3, 2, 4,
            // 1, 5, 0.
            for (size_t off = 1; ring == nullptr && (off <= k || k + off < size); ++off) {
                if (off <= k && acceptedType(only.At(k - off))) {
                    ring = &only;
                    position = k - off;
                } else if (k + off < size && acceptedType(only.At(k + off))) {
                    ring = &only;
                    position = k + off;
                }
            }
        }
    } else {
        // Last in, first out reads each ring from the back. The other rules read from the front,
        // which under least-time-left selection is the earliest deadline because Receive keeps the
        // ring sorted.
        const bool fromBack = selectionRule == srLifo;
        for (RequestRing& candidate : Rings()) {
            const size_t size = candidate.Size();
            for (size_t i = 0; i < size; ++i) {
                const size_t p = fromBack ? size - 1 - i : i;
                if (acceptedType(candidate.At(p))) {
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

    // Copied before Erase, since the statistics below still need its type and arrival time.
    const QueueRequest r = ring->At(position);
    ring->Erase(position);
    Remove(r);
    RecordWait(r.type, ModelTime(double(m.now) - double(r.arrivalTime)));
    RecordLengthChange(r.type, m.now, -1);
    return r;
}

// Makes the same choice as TakeRequest, but passes over gone requests and also keeps the heap and
// the queue's event up to date.
QueueRequest CQueue::TakeTimedRequest(const std::vector<uint8_t>& flags, bool acceptsAll) {
    CQueuingSystem& m = *model;
    const auto acceptedType = [&flags, acceptsAll](const QueueRequest& q) {
        return !q.gone && (acceptsAll || (q.type < flags.size() && flags[q.type]));
    };
    uint8_t cls = 0;
    size_t position = 0;
    bool found = false;
    if (selectionRule == srRandom) {
        // The choice counts the waiting requests by position: the gone ones leave first.
        RequestRing& only = run_.rings[0];
        if (only.Gone() > 0) {
            only.Compact();
            RelinkDeadlines(0, only.Size());
        }
        const uint32_t count = run_.entries[0].waiting;
        if (count > 0 && !only.Empty()) {
            const size_t size = only.Size();
            const size_t k = size_t(RandomBelow(count, index));
            if (k < size && acceptedType(only.At(k))) {
                found = true;
                position = k;
            }
            for (size_t off = 1; !found && (off <= k || k + off < size); ++off) {
                if (off <= k && acceptedType(only.At(k - off))) {
                    found = true;
                    position = k - off;
                } else if (k + off < size && acceptedType(only.At(k + off))) {
                    found = true;
                    position = k + off;
                }
            }
        }
    } else {
        const bool fromBack = selectionRule == srLifo;
        for (uint8_t c = 0; c < classCount && !found; ++c) {
            const RequestRing& candidate = run_.rings[c];
            const size_t size = candidate.Size();
            for (size_t i = 0; i < size; ++i) {
                const size_t p = fromBack ? size - 1 - i : i;
                if (acceptedType(candidate.At(p))) {
                    found = true;
                    cls = c;
                    position = p;
                    break;
                }
            }
        }
    }
    if (!found)
        return QueueRequest{kNone, 0, 0.0f, 0.0f, 0.0f};

    const QueueRequest r = run_.rings[cls].At(position);
    TakeOutTimed(cls, position);
    Remove(r);
    // Needs the heap and the counts without the taken request. An emptied queue leaves the event
    // list; if the taken request had the deadline the queue is listed at, the queue is listed
    // again at the earliest one left. Taking a later deadline leaves the event alone.
    if (run_.entries[0].waiting == 0) {
        m.events.DelEvent(index);
    } else if (r.deadline == nextTimeout) {
        nextTimeout = EarliestDeadline();
        m.events.DelEvent(index);
        m.events.AddEvent(index);
    }
    RecordWait(r.type, ModelTime(double(m.now) - double(r.arrivalTime)));
    RecordLengthChange(r.type, m.now, -1);
    return r;
}

// Handles one request per event. If another has the same deadline, nextTimeout stays as it is and
// a further event refuses it.
void CQueue::ProcessEvent() {
    CQueuingSystem& m = *model;
    // The queue is listed only while some request waits, at the earliest deadline; the top of
    // the heap is the request due. Only a first deadline that was not a number, or was infinite,
    // may list the queue at a time no request has: nothing is refused then.
    if (run_.deadlines.empty() || run_.deadlines[0].deadline != nextTimeout) {
        nextTimeout = EarliestDeadline();
        m.events.ReplaceHead();
        return;
    }
    const DeadlineNode due = run_.deadlines[0];
    const size_t position = run_.rings[due.cls].PositionOf(due.place);
    const QueueRequest r = run_.rings[due.cls].At(position);
    TakeOutTimed(due.cls, position);
    Remove(r);
    // The event comes at the deadline itself, so the birth time needs no shift of the kind
    // PurgeExpired makes.
    Refuse(r, r.birthTime);
    nextTimeout = EarliestDeadline();
    if (run_.entries[0].waiting == 0)
        m.events.DelEvent(index);
    else
        m.events.ReplaceHead();
    RecordWait(r.type, ModelTime(double(m.now) - double(r.arrivalTime)));
    RecordLengthChange(r.type, m.now, -1);
    const size_t e = size_t(r.type) + 1;
    ++run_.refusals[e];
}

// EndRun must come first, as it fills the arrays used here. Entry 0 then gets the sums and
// extremes over the types, but its longest length is left as tracked: types may peak at different
// times, so it cannot be derived from theirs.
void CQueue::Finish() {
    EndRun();
    const size_t entries = inputCounts.size();
    minWaitTime[0] = kNoMinimum;
    maxWaitTime[0] = 0.0f;
    for (size_t t = 1; t < entries; ++t) {
        inputCounts[0] += inputCounts[t];
        waitTime[0] = float(double(waitTime[0]) + double(waitTime[t]));
        refusals[0] = float(double(refusals[0]) + double(refusals[t]));
        zeroWaitCount[0] += zeroWaitCount[t];
        minWaitTime[0] = std::min(minWaitTime[0], minWaitTime[t]);
        maxWaitTime[0] = std::max(maxWaitTime[0], maxWaitTime[t]);
    }
    // The time the statistics cover: from the start, or from the end of the warm-up.
    const double T = double(model->now) - double(model->StatisticsStart());
    for (size_t e = 0; e < entries; ++e) {
        // The sum of waits over the time covered gives the mean length, and it must be taken
        // before waitTime is divided. Waits of 2, 4 and 6 over 24 time units give 0.5; with four
        // inputs, one of which did not wait, the mean wait becomes 3, and one refusal becomes a
        // share of 0.25.
        avgLength[e] = T > 0.00001 ? float(double(waitTime[e]) / T) : 0.0f;
        if (inputCounts[e] > 0) {
            waitTime[e] = float(double(waitTime[e]) / double(inputCounts[e]));
            refusals[e] = float(double(refusals[e]) / double(inputCounts[e]));
        } else {
            waitTime[e] = 0.0f;
            refusals[e] = 0.0f;
        }
    }
    classOfType.clear();
}

// The run state is not copied, so the copy is at rest even if this queue is in a run.
std::unique_ptr<CQSObject> CQueue::Clone(CQueuingSystem& owner, bool withResults) const {
    auto copy = std::make_unique<CQueue>();
    CopyBaseTo(*copy, owner, withResults);
    copy->selectionRule = selectionRule;
    copy->usePriority = usePriority;
    copy->lengthLimited = lengthLimited;
    copy->waitLimitRule = waitLimitRule;
    copy->waitLimit = waitLimit;
    copy->lengthLimit = lengthLimit;
    copy->admitted = admitted;
    copy->waitLimitLaws = waitLimitLaws;
    copy->lengthHistOn = lengthHistOn;
    copy->waitHistOn = waitHistOn;
    // The constructor has already made the histograms of entry 0; they are dropped so that the
    // copied entries, null ones included, keep their indexes.
    copy->waitHist.clear();
    for (const auto& histogram : waitHist)
        copy->waitHist.push_back(histogram ? std::make_unique<CFDistribution>(*histogram)
                                           : nullptr);
    copy->lengthHist.clear();
    for (const auto& histogram : lengthHist)
        copy->lengthHist.push_back(histogram ? std::make_unique<CIDistribution>(*histogram)
                                             : nullptr);
    if (withResults && model != nullptr && model->resultsPresent) {
        copy->inQueue = inQueue;
        copy->refusals = refusals;
        copy->waitTime = waitTime;
        copy->minWaitTime = minWaitTime;
        copy->maxWaitTime = maxWaitTime;
        copy->avgLength = avgLength;
        copy->maxLength = maxLength;
        copy->zeroWaitCount = zeroWaitCount;
    }
    return copy;
}

// Takes the number of types from the model, so the model must have raised requestTypeCount before
// this call for the arrays to grow.
void CQueue::RequestTypeAdded() {
    const uint8_t n = model->requestTypeCount;
    if (waitLimitLaws.empty())
        waitLimitLaws.assign(n, DLaw{});
    else
        waitLimitLaws.resize(n, DLaw{});
    SizeForTypes(n);
}

// Erasing from the middle moves the settings of later types down with their new numbers. Per-type
// arrays lose element type and per-entry arrays element type + 1: deleting type 1 removes
// admitted[1] but waitHist[2]. The bounds tests cover arrays that are absent or shorter.
void CQueue::RequestTypeDeleted(uint8_t type) {
    if (type < admitted.size())
        admitted.erase(admitted.begin() + type);
    if (type < waitLimitLaws.size())
        waitLimitLaws.erase(waitLimitLaws.begin() + type);
    const size_t e = size_t(type) + 1;
    if (e < lengthHistOn.size())
        lengthHistOn.erase(lengthHistOn.begin() + e);
    if (e < waitHistOn.size())
        waitHistOn.erase(waitHistOn.begin() + e);
    if (e < waitHist.size())
        waitHist.erase(waitHist.begin() + e);
    if (e < lengthHist.size())
        lengthHist.erase(lengthHist.begin() + e);
}

SMO_ENGINE_END
