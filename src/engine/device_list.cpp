/*
 * Keeps a channel's devices so that the service ending earliest is at hand in `first`. Two
 * structures do this over the same slots: a ring with the busy devices in order of end time, or a
 * tree of keys with the earliest at its root and the free devices in a cycle of their own. Init
 * chooses one; RingStart and TreeStart then put a service on a free device, and TreeEnd frees the
 * tree's earliest. UseRing turns a running tree into a ring, which stays until the next Init.
 */
#include "engine/device_list.h"

#include <algorithm>
#include <array>
#include <cstring>

SMO_ENGINE_BEGIN

void CDeviceList::Init(uint8_t n, bool ring) {
    size = n;
    if (n > kInlineSlots)
        moreSlots_.assign(n, Slot{});
    Slot* const slots = Slots();
    // One ring of all devices in index order; the tree's free cycle starts as the same ring.
    for (uint8_t i = 0; i < n; ++i) {
        slots[i] = Slot{};
        slots[i].next = uint8_t(i + 1);
        slots[i].prev = uint8_t(i - 1);
    }
    if (n > 0) {
        slots[0].prev = uint8_t(n - 1);
        slots[n - 1].next = 0;
    }
    busy = 0;
    first = last = 0;
    empty = 1;
    freeHead_ = 0;
    treeOn_ = !ring && n > ringLimit_;
    if (!treeOn_)
        return;
    Tree& tree = MadeTree();
    tree.leaves = 1;
    tree.depth = 0;
    // leaves becomes the smallest power of 4 that holds n: 20 devices give 64 leaves and depth 3.
    // The root is node 1, node k has the children 4k to 4k + 3, and unused leaves stay kFree.
    while (tree.leaves < n) {
        tree.leaves *= 4;
        ++tree.depth;
    }
    constexpr size_t kLine = 64 / sizeof(Key);
    tree.store.assign(2 * size_t(tree.leaves) + kLine, kFree);
    const size_t misalignment =
        reinterpret_cast<uintptr_t>(tree.store.data()) / sizeof(Key) % kLine;
    // Moves keys[0] to the start of a 64-byte line, so that four siblings never straddle two
    // lines. With eight keys to a line and data three keys past a boundary, the shift is 5; the
    // extra kLine entries make room for it.
    tree.keys = tree.store.data() + (kLine - misalignment) % kLine;
    tree.sequence = 0;
}

CDeviceList::Tree& CDeviceList::MadeTree() {
    if (!tree_)
        tree_ = std::make_unique<Tree>();
    return *tree_;
}

void CDeviceList::Release() {
    size = 0;
    busy = 0;
    first = last = 0;
    empty = 1;
    treeOn_ = false;
    moreSlots_.clear();
    // clear keeps the vector's memory for a later Init, but keys pointed at its entries and must
    // not outlive them.
    if (tree_) {
        tree_->store.clear();
        tree_->keys = nullptr;
    }
}

ModelTime CDeviceList::RingStart(uint8_t type, ModelTime endTime, ModelTime startTime,
                                 ModelTime birthTime) {
    Slot* const slots = Slots();
    uint8_t d;
    const bool wasEmpty = empty;
    if (wasEmpty) {
        first = last = 0;
        empty = 0;
        d = 0;
    } else {
        // The free devices lie between last and first, so the one after last is taken. The caller
        // must make sure one is free: in a full ring this would be first, still in service.
        d = slots[last].next;
    }
    const ModelTime previousEnd = slots[d].record.endTime;
    slots[d].record = ServiceRecord{type, endTime, startTime, birthTime};
    ++busy;
    if (wasEmpty)
        return previousEnd;
    // An equal end time goes behind the earlier start, here and in the search below.
    if (slots[last].record.endTime <= endTime) {
        last = d;
        return previousEnd;
    }
    uint8_t c;
    bool newFirst = false;
    // With a single busy device, the one before it is free, and its old end time must not enter
    // the comparison.
    if (last == first) {
        c = slots[first].prev;
        newFirst = true;
    } else {
        c = slots[last].prev;
        // Walks back to the last service that ends no later than the new one. With ends 3, 5, 9
        // and a new 4, it passes 5 and stops at 3. It must not go beyond first, where the free
        // devices begin.
        while (slots[c].record.endTime > endTime) {
            if (c == first) {
                c = slots[first].prev;
                newFirst = true;
                break;
            }
            c = slots[c].prev;
        }
    }
    // When the only free device becomes the first, it already lies between last and first and c is
    // d itself, so relinking would damage the ring.
    if (!(newFirst && slots[d].next == first)) {
        slots[slots[d].next].prev = last;
        slots[last].next = slots[d].next;
        slots[d].next = slots[c].next;
        slots[d].prev = c;
        slots[slots[c].next].prev = d;
        slots[c].next = d;
    }
    if (newFirst)
        first = d;
    return previousEnd;
}

CDeviceList::Key CDeviceList::KeyOf(ModelTime endTime, uint8_t device) {
    Tree& tree = *tree_;
    // Must come before the new key is made. The starting device's leaf is still kFree then, so
    // Renumber passes over it.
    if (tree.sequence >= tree.sequenceLimit)
        Renumber();
    // End time on top, then the start number, then the device in the low byte: equal times are
    // ordered by start, and uint8_t(key) gives the device.
    return TimeKeyOf(endTime) | Key(++tree.sequence) << 8 | device;
}

uint8_t CDeviceList::SortedKeys(Key* sorted) const {
    const Key* const leaves = tree_->keys + tree_->leaves;
    unsigned n = 0;
    for (unsigned d = 0; d < size; ++d) {
        if (leaves[d] != kFree)
            sorted[n++] = leaves[d];
    }
    std::sort(sorted, sorted + n);
    return uint8_t(n);
}

void CDeviceList::Renumber() {
    std::array<Key, 256> sorted;
    const uint8_t n = SortedKeys(sorted.data());
    Tree& tree = *tree_;
    Key* const keys = tree.keys;
    // Numbers restart from 1 in sorted order, so services with equal end times keep their order.
    tree.sequence = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t device = uint8_t(sorted[i]);
        keys[tree.leaves + device] =
            (sorted[i] & kTimeKeyMask) | Key(++tree.sequence) << 8 | device;
    }
    // Inner nodes hold copies of leaf keys with the old numbers, so they are rebuilt from the
    // lowest level up to the root.
    for (unsigned level = tree.leaves / 4; level >= 1; level /= 4) {
        for (unsigned node = level; node < 2 * level; ++node) {
            const Key* children = keys + 4 * node;
            keys[node] =
                std::min(std::min(children[0], children[1]), std::min(children[2], children[3]));
        }
    }
}

void CDeviceList::UseRing() {
    Slot* const slots = Slots();
    std::array<uint8_t, 256> order;
    std::array<Key, 256> sorted;
    const uint8_t n = SortedKeys(sorted.data());
    for (uint8_t i = 0; i < n; ++i)
        order[i] = uint8_t(sorted[i]);
    // Behind the busy devices come the free ones in their cycle's order, so the ring hands them
    // out in the same order as the tree would have.
    uint8_t d = freeHead_;
    for (unsigned i = n; i < size; ++i, d = slots[d].next)
        order[i] = d;
    for (unsigned i = 0; i < size; ++i) {
        slots[order[i]].next = order[(i + 1) % size];
        slots[order[i]].prev = order[(i + size - 1) % size];
    }
    if (n > 0) {
        first = order[0];
        last = order[n - 1];
    } else {
        last = first;
    }
    treeOn_ = false;
    tree_->store.clear();
    tree_->keys = nullptr;
}

ModelTime CDeviceList::TreeStart(uint8_t type, ModelTime endTime, ModelTime startTime,
                                 ModelTime birthTime) {
    // Only a NaN differs from itself. It has no place among ordered keys, so the list changes to
    // the ring for this start and those after it.
    if (endTime != endTime) {
        UseRing();
        return RingStart(type, endTime, startTime, birthTime);
    }
    Slot* const slots = Slots();
    if (empty) {
        // As the ring does: device 0 first, then the others in the cycle's order from it.
        freeHead_ = 0;
        empty = 0;
    }
    const uint8_t d = freeHead_;
    // The last free device is not unlinked; TreeEnd starts a new cycle when all devices were busy.
    if (busy + 1 < size) {
        const uint8_t next = slots[d].next;
        const uint8_t prev = slots[d].prev;
        slots[prev].next = next;
        slots[next].prev = prev;
        freeHead_ = next;
    }
    const ModelTime previousEnd = slots[d].record.endTime;
    slots[d].record = ServiceRecord{type, endTime, startTime, birthTime};
    ++busy;
    // An ancestor keeps its key while that is earlier than the new one, and so do all above it.
    const Key key = KeyOf(endTime, d);
    const Tree& tree = *tree_;
    Key* const keys = tree.keys;
    unsigned node = tree.leaves + d;
    keys[node] = key;
    for (unsigned level = tree.depth; level > 0; --level) {
        node >>= 2;
        if (keys[node] < key)
            break;
        keys[node] = key;
    }
    first = uint8_t(keys[1]);
    return previousEnd;
}

void CDeviceList::TreeEnd() {
    Slot* const slots = Slots();
    const uint8_t d = first;
    // The freed leaf climbs to the root; the siblings read on the way are known before it starts.
    const Tree& tree = *tree_;
    Key* const keys = tree.keys;
    unsigned node = tree.leaves + d;
    Key key = kFree;
    keys[node] = key;
    for (unsigned level = tree.depth; level > 0; --level) {
        // Sibling groups start at multiples of 4, so the exclusive ors reach the other three: from
        // node 18 they give 19, 16 and 17.
        const Key others = std::min(keys[node ^ 1u], std::min(keys[node ^ 2u], keys[node ^ 3u]));
        key = std::min(key, others);
        node >>= 2;
        keys[node] = key;
    }
    // The freed device joins the free cycle as the one free shortest.
    if (busy == size) {
        slots[d].next = slots[d].prev = d;
        freeHead_ = d;
    } else {
        const uint8_t head = freeHead_;
        const uint8_t tail = slots[head].prev;
        slots[tail].next = d;
        slots[d].prev = tail;
        slots[d].next = head;
        slots[head].prev = d;
    }
    // With nothing left in service the key is kFree and names no device, so first is not taken
    // from it.
    if (--busy == 0)
        empty = 1;
    else
        first = uint8_t(key);
}

SMO_ENGINE_END
