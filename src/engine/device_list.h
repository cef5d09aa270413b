// The devices of a channel: the busy ones in order of their end times, equal ends in the order
// their services started, and the free ones in the order they became free.
//
// A channel of a few devices keeps them in one ring, in which the busy devices run from `first`
// to `last` and the free ones follow; a new service is placed by walking back from `last`. Beyond
// `ringLimit_` devices a tournament tree of the busy devices, keyed by (end time, starting
// sequence), gives the same order in O(log n), and the free devices keep the ring's order in a
// cycle of their own. A channel whose busy end times move in place (failures) keeps the ring, and
// an end time that is not a number turns the tree into the ring for the rest of the run, so the
// order stays what the ring makes of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model_time.h"
#include "engine/time_key.h"

SMO_ENGINE_BEGIN

struct ServiceRecord {
    uint8_t type = 0;
    ModelTime endTime = 0.0f; // for a free device, when its last service ended
    ModelTime startTime = 0.0f;
    ModelTime birthTime = 0.0f;
};

class CDeviceList {
public:
    uint8_t size = 0;
    uint8_t first = 0; // the busy device that ends first
    uint8_t last = 0;  // the ring's busy device that ends last
    uint8_t busy = 0;
    uint8_t empty = 1;

    // n free devices. `ring` keeps them in the ring whatever their number, for a channel that
    // moves the end times of its busy devices in place. Reuses its arrays, so a run allocates
    // only when n grows.
    void Init(uint8_t n, bool ring = false);
    void Release();

    ServiceRecord& Item(uint8_t i) { return Slots()[i].record; }
    const ServiceRecord& Item(uint8_t i) const { return Slots()[i].record; }
    ServiceRecord& First() { return Slots()[first].record; }
    const ServiceRecord& First() const { return Slots()[first].record; }
    // The ring's neighbours: the busy devices from `first` in order of their ends. Only for a
    // list made with `ring`.
    uint8_t Next(uint8_t i) const { return Slots()[i].next; }
    uint8_t Prev(uint8_t i) const { return Slots()[i].prev; }

    // Puts the record on the device free longest and returns the time that device became free
    // (0 when unused in the run); once all devices are free again, device 0 comes first and the
    // others follow in the ring's order from it. Only while busy < size.
    ModelTime StartService(const ServiceRecord& record) {
        // The record goes on as its fields, in registers: a caller makes it just before, and a
        // copy of it read from memory would wait for those stores (a stall of some fifteen
        // cycles a service on M/M/1).
        return treeOn_ ? TreeStart(record.type, record.endTime, record.startTime, record.birthTime)
                       : RingStart(record.type, record.endTime, record.startTime, record.birthTime);
    }
    // Frees device `first`.
    void EndService() {
        if (empty)
            return;
        if (treeOn_) {
            TreeEnd();
            return;
        }
        if (first == last)
            empty = 1;
        else
            first = Slots()[first].next;
        --busy;
    }

private:
    // Tests reach both forms, the busy order and the renumbering through it.
    friend struct DeviceListTestAccess;

    // A device's record and its neighbours: in the ring, or in the tree's cycle of free devices.
    struct Slot {
        ServiceRecord record;
        uint8_t next = 0;
        uint8_t prev = 0;
    };
    // A channel of one or two devices keeps them in place, beside the rest of its run state.
    static constexpr uint8_t kInlineSlots = 2;
    Slot* Slots() { return size <= kInlineSlots ? inlineSlots_ : moreSlots_.data(); }
    const Slot* Slots() const { return size <= kInlineSlots ? inlineSlots_ : moreSlots_.data(); }
    // The free device that has been free longest, the head of the tree's free cycle.
    uint8_t freeHead_ = 0;
    // Up to this many devices Init makes the ring: walking a few busy devices costs less than a
    // tree's climbs (at ρ 0.9, 519 instructions an event with 10 devices in the ring, 558 in
    // the tree).
    uint8_t ringLimit_ = 16;
    bool treeOn_ = false;
    Slot inlineSlots_[kInlineSlots];
    std::vector<Slot> moreSlots_;

    ModelTime RingStart(uint8_t type, ModelTime endTime, ModelTime startTime, ModelTime birthTime);

    // A busy device's key orders by end time, then by starting sequence: the time's bits made to
    // sort as unsigned (engine/time_key.h) in the high part, a 24-bit sequence below them and the
    // device in the low byte. A free device's leaf holds kFree, later than every key.
    using Key = TimeKey;
    static constexpr Key kFree = ~Key(0);
    Key KeyOf(ModelTime endTime, uint8_t device);
    // Numbers the busy devices afresh, in their order, before the sequence runs over.
    void Renumber();
    // The busy devices' keys, earliest first; returns how many.
    uint8_t SortedKeys(Key* sorted) const;
    // The tree becomes the ring with the same order, for the rest of the run.
    [[gnu::noinline]] void UseRing();
    // Out of line, so that StartService and EndService with the ring stay small enough to be
    // made in line in the channel, as the ring alone was. An end that is not a number turns the
    // tree into the ring first.
    [[gnu::noinline]] ModelTime TreeStart(uint8_t type, ModelTime endTime, ModelTime startTime,
                                          ModelTime birthTime);
    [[gnu::noinline]] void TreeEnd();

    // A leaf per device from keys[leaves] on, a power of four of them, and each inner node i
    // holding the earliest key of nodes 4i to 4i + 3, so keys[1] is the busy device that ends
    // first. A new key climbs only until an ancestor's key is earlier; a freed leaf climbs to
    // the root. Level k holds nodes 4^k to 2 * 4^k - 1. Kept apart from the list, which a
    // channel reads in its own cache lines, and made once, when a list first needs it.
    struct Tree {
        Key* keys = nullptr; // in store, each group of four children in half a cache line (a whole
                             // one with double times)
        unsigned leaves = 1;
        unsigned depth = 0;
        uint32_t sequence = 0;
        // The busy devices are numbered afresh when the sequence reaches this (at most 2^24 - 1).
        uint32_t sequenceLimit = 0xFFFFFFu;
        std::vector<Key> store;
    };
    // The tree, made when a list first needs it (tests lower its sequence limit through it).
    Tree& MadeTree();
    std::unique_ptr<Tree> tree_;
};

SMO_ENGINE_END
