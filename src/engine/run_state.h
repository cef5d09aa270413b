// What a run keeps beside each object while it lasts, and only then: copies of settings read at
// every request, flags found once when the run starts, counts kept in place. Each kind has one
// block (GeneratorRun, ChannelRun, QueueRun, DisposeRun; every sender also has a SenderRun),
// set up by the kind's BeginRun when its Init starts a run and torn down by its EndRun when its
// Finish ends it; outside a run every block rests in its default state. src/engine/README.md
// says what each one buys.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/model_time.h"
#include "engine/request_ring.h"
#include "stat/random_stat.h"

SMO_ENGINE_BEGIN

class CChannel;

// A minimum that has no value yet.
constexpr float kNoMinimum = 3.4028235e38f;

// A short list of object indices (receivers, sources) copied beside the object's other run
// state, so that a choice over it in order does not reach the list's own array.
struct InlineIds {
    static constexpr uint8_t kCapacity = 8;
    bool kept = false;
    std::array<uint8_t, kCapacity> ids{};

    // Keeps the first `count` entries of list when allowed and they fit.
    void Keep(bool allowed, const std::vector<uint8_t>& list, uint8_t count) {
        kept = allowed && count <= kCapacity && list.size() >= count;
        if (kept)
            std::copy(list.begin(), list.begin() + count, ids.begin());
    }
    const uint8_t* Of(const std::vector<uint8_t>& list) const {
        return kept ? ids.data() : list.data();
    }
};

// Where an object counts the requests it takes or makes, per entry: in place for a model of one
// request type, so that a count shares a cache line with the rest of the object's run state; in
// inputCounts otherwise. End writes the counts kept in place there.
struct RunCounts {
    uint32_t* counts = nullptr;
    std::array<uint32_t, 2> inPlace{};

    // From zero, at the start of a run or of its statistics (inputCounts already zeroed).
    void Begin(std::vector<uint32_t>& inputCounts) {
        inPlace.fill(0);
        counts = inputCounts.size() <= inPlace.size() ? inPlace.data() : inputCounts.data();
    }
    void Count(uint8_t type) { ++counts[size_t(type) + 1]; }
    // The requests counted of every type, of `entries` entries (entry 0 is not counted in),
    // without wrapping.
    uint64_t Total(size_t entries) const {
        uint64_t total = 0;
        for (size_t e = 1; e < entries; ++e)
            total += counts[e];
        return total;
    }
    // The requests counted over every type so far; while a run lasts.
    uint32_t Total(const std::vector<uint32_t>& inputCounts) const {
        uint32_t total = 0;
        for (size_t e = 1; e < inputCounts.size(); ++e)
            total += counts[e];
        return total;
    }
    void End(std::vector<uint32_t>& inputCounts) {
        if (counts == inPlace.data())
            std::copy(inPlace.begin(), inPlace.begin() + inputCounts.size(), inputCounts.begin());
        counts = nullptr;
    }
};

// What every object that routes requests keeps: how routing in order finds its receivers. In
// the cache line a run reads at every request (CQSObject); the marks themselves are too large
// for it and sit with the object's settings (CQSObject::receiverMarks_).
struct SenderRun {
    // Routing in order over kMarkedReceivers or more: only the receivers whose mark is set are
    // asked, and a channel clears its mark while it is full.
    bool marksKept = false;
    // Routing in order over fewer: a copy of the receivers.
    InlineIds receivers;

    static constexpr uint8_t kMarkedReceivers = 8;
};

struct GeneratorRun {
    // The requests made per entry.
    RunCounts inputs;
    // A mix of one type gives that type whatever the draw.
    bool oneType = false;
    uint8_t onlyType = 0;
    // The running float sums of typeProbs (entry 0 is 0).
    std::vector<float> typeSums;
    // For a mix of several types whose sums never fall: where the walk over typeSums stands at
    // the first draw of each bucket of 2^kDrawBucketShift draws, so that a choice takes a step
    // or two.
    std::vector<uint8_t> typeStarts;

    static constexpr unsigned kDrawBucketShift = 4;
};

struct ChannelRun {
    // What a service reads, first: the requests taken per entry.
    RunCounts inputs;
    // The service law of every type, when they all have the same one (oneLaw).
    DLaw law;
    bool oneLaw = false;
    // Every type is accepted, so the per-type flags need not be read.
    bool acceptsAll = false;
    // Some sender keeps marks and the channel has no failures; and whether the channel is full
    // as the marks have it.
    bool markFull = false;
    bool full = false;
    // The sources, when they are few, for the choice in order.
    InlineIds sources;
    // Read only when the channel becomes full or stops being full, and when it has failed.
    // For every link to this channel from a sender that keeps marks: the sender's word of marks
    // and the link's bit.
    std::vector<std::pair<uint64_t*, uint64_t>> senders;
    // The reserve channel, or null when `reserve` names no other channel.
    CChannel* reserve = nullptr;
};

// The running figures of one entry of a queue (all types, or one type), side by side, so that a
// request coming or going touches one cache line of them. Written into the queue's result
// arrays when the run ends.
struct QueueEntryRun {
    uint32_t waiting = 0;
    uint32_t inputs = 0;
    uint32_t maxLength = 0;
    uint32_t zeroWaits = 0;
    ModelTime lastChange = 0.0f; // the time the entry's length last changed
    ModelTime waitSum = 0.0f;
    float minWait = kNoMinimum;
    float maxWait = 0.0f;
};

// A waiting request's deadline in a queue's heap of them: its class's ring and its place there.
struct DeadlineNode {
    ModelTime deadline = 0.0f;
    uint32_t place = 0;
    uint8_t cls = 0;
};

struct QueueRun {
    // The running figures per entry and the waiting requests per priority class: in place for a
    // queue of one type and one class, otherwise in moreEntries and moreRings.
    QueueEntryRun* entries = nullptr;
    RequestRing* rings = nullptr;
    // Every type is admitted; some length or waiting-time histogram is kept. They spare a run
    // the per-type flags of the usual queue.
    bool admitsAll = false;
    bool lengthHistograms = true;
    bool waitHistograms = true;
    // The expired requests are refused whenever the queue is reached (a fixed limit, or the
    // least time left first).
    bool purges = false;
    // The waiting requests leave at random deadlines, as events of the queue (UsesTimeoutEvents):
    // their deadlines are kept in `deadlines`.
    bool timed = false;
    // The two entries of a one-type model, in one cache line: CQueue places the block so that,
    // aligned to 8 bytes, they start one (a run state test checks it).
    alignas(8) std::array<QueueEntryRun, 2> inlineEntries{};
    RequestRing inlineRing;
    std::vector<QueueEntryRun> moreEntries;
    std::vector<RequestRing> moreRings;
    // The requests refused per entry, counted whole: a float count would stop at 2^24.
    std::vector<uint32_t> refusals;
    // A timed queue's deadlines, a binary heap whose top is the request its next event refuses:
    // the earliest deadline and, among equal ones, the last in the rings' order (the last class,
    // the last to come). A ring's tag of a place is the index of its request's node, kNoNode
    // for a deadline that is not a number, which no event ever refuses. So taking a request out
    // of the middle marks it gone in its ring (MarkGone) instead of moving the others.
    std::vector<DeadlineNode> deadlines;
    // The zero deadlines among them, and the negative zeros: the time of the next event keeps
    // the sign of the first zero in the rings' order.
    uint32_t zeroDeadlines = 0;
    uint32_t negativeZeroDeadlines = 0;

    static constexpr uint32_t kNoNode = UINT32_MAX;
};

struct DisposeRun {
    // Some lifetime histogram is kept.
    bool lifeHistograms = true;
};

SMO_ENGINE_END
