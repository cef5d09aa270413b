// The future-event list of a run: the model's listed objects in order of their next own event
// time, an object placed after every listed one whose time is not later.
//
// The list is a circular linked list scanned from its tail, reading the objects' times afresh at
// every step. For models with many objects a tournament tree gives the same order in O(log n):
// every object sets its time just before the list operation on it, so the list stays sorted and
// its order is that of the keys (time, placing sequence). An operation outside that pattern (a
// time that is not a number, a re-placed object whose time moved later) turns the tree into the
// linked list for the rest of the run. A model of one or two generators keeps their keys beside
// the tree's root: their arrivals, often half the events, then need no climb.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/model_time.h"
#include "engine/time_key.h"

SMO_ENGINE_BEGIN

class CQSObject;

class CEventList {
public:
    uint8_t active = 0; // 1 once an object was listed

    // Lists the generators that have a request-type mix and, when there is one, every channel
    // with failures. The objects' first event times must already be set.
    void Init(uint8_t n, const std::unique_ptr<CQSObject>* objects);
    void Release();

    CQSObject* Head() const { return objects_[HeadIndex()].get(); }
    uint8_t HeadIndex() const { return linked_ ? head_ : ObjectOf(Top()); }
    // The head's event time, as its object holds it. The tree's root key has the time's bits, so
    // the object is read only for a zero, whose sign the key does not keep.
    ModelTime HeadTime() const {
        if (linked_)
            return *times_[head_];
        const Entry top = Top();
        const ModelTime time = TimeOfKey(top);
        return time != 0.0f ? time : *times_[ObjectOf(top)];
    }

    // Inserts an unlisted object after every listed one whose time is not later.
    void AddEvent(uint8_t object);
    // Re-places the head after its time moved later. Each form in a function of its own: the
    // short list's then keeps its few values in registers that need no saving.
    void ReplaceHead() {
        if (linked_)
            LinkedReplaceHead();
        else
            TreeReplaceHead();
    }
    // Re-places a listed object after its time moved earlier.
    void ReplaceHead(uint8_t object);
    void DelEvent(uint8_t object);

private:
    // Tests reach both forms of the list, its order and the renumbering through it.
    friend struct EventListTestAccess;

    static constexpr uint8_t kUnlisted = 255;
    // The leaf of an object that can have no events (there are at most 255 objects).
    static constexpr uint8_t kNoLeaf = 255;

    // An entry of the tree is its key, which orders by time, then by placing sequence: the
    // time's bits made to sort as unsigned (engine/time_key.h) in the high part, the low 24 bits
    // of the sequence below them and the object in the low byte. The sequence is never the same
    // for two entries, so the object never decides the order.
    using Entry = TimeKey;
    // The key of a leaf whose object is not listed: later than every key.
    static constexpr Entry kEmpty = ~Entry(0);
    static uint8_t ObjectOf(Entry entry) { return uint8_t(entry); }
    static bool Before(Entry a, Entry b) { return a < b; }
    Entry Key(ModelTime time, uint8_t object);
    // Numbers the equal times afresh before the 24-bit sequence runs over.
    void Renumber();
    // Gives the object's leaf a key and the leaf's ancestors their earliest key anew.
    void Set(uint8_t object, Entry entry);
    // Gives the object's place a key; returns the object's leaf, or 0 for a place beside the root.
    unsigned Place(uint8_t object, Entry entry);
    // Set for a key earlier than the object's one (kEmpty while unlisted).
    void SetEarlier(uint8_t object, Entry entry);
    // The key of an object, in its leaf or beside the root.
    Entry& LeafOf(uint8_t object) {
        return sideOf_[object] != 0 ? side_[sideOf_[object] - 1u]
                                    : tree_[leaves_ + leafOf_[object]];
    }
    Entry LeafOf(uint8_t object) const {
        return sideOf_[object] != 0 ? side_[sideOf_[object] - 1u]
                                    : tree_[leaves_ + leafOf_[object]];
    }
    // Whether the object has a leaf or a place beside the root.
    bool HasPlace(uint8_t object) const {
        return leafOf_[object] != kNoLeaf || sideOf_[object] != 0;
    }
    // The earliest key: the root's or one beside it.
    Entry Top() const { return std::min(tree_[1], std::min(side_[0], side_[1])); }
    // The keys of the listed objects, earliest first; returns how many.
    uint8_t SortedEntries(std::array<Entry, 256>& sorted) const;
    bool Listed(uint8_t object) const;
    // The listed objects from the head on.
    std::vector<uint8_t> Order() const;

    // Up to this many objects that can have events (not disposes) Init starts the linked list;
    // beyond, the tree.
    uint8_t scanLimit_ = 8;
    // The tree numbers its equal times afresh when the placing sequence reaches this (at most
    // 2^24 - 1).
    uint32_t sequenceLimit_ = 0xFFFFFFu;
    // Makes the list a linked list from now on.
    void UseLinkedList();

    // The linked form: every time read from its object.
    void LinkAfter(uint8_t object, uint8_t after);
    void Unlink(uint8_t object);
    void LinkedAdd(uint8_t object);
    [[gnu::noinline]] void LinkedReplaceHead();
    [[gnu::noinline]] void TreeReplaceHead();
    void LinkedReplaceHead(uint8_t object);
    void LinkedDel(uint8_t object);

    const std::unique_ptr<CQSObject>* objects_ = nullptr; // the model's array, not owned
    std::vector<const ModelTime*> times_;                 // each object's own event time
    // The tree: a leaf for every object that can have events, a power of four of them from
    // tree_[leaves_] on, and each inner node i holding the earliest key of nodes 4i to 4i + 3,
    // so tree_[1] is the head. Four children a node halve the levels of a binary tree and
    // share half a cache line (a whole one with double times). A leaf whose key moved later is
    // updated by one climb to the root without a branch on the keys; the siblings read on the way
    // are known before it starts, so each level waits on one comparison only. A key that moved
    // earlier, or a new one, climbs only until an ancestor's key is earlier still. Level k holds
    // nodes 4^k to 2 * 4^k - 1; the nodes between the levels are never used.
    std::vector<Entry> treeStore_;
    Entry* tree_ = nullptr; // in treeStore_, each group of four children in one cache line
    unsigned leaves_ = 1;
    unsigned depth_ = 0; // log4 of leaves_
    // A tree of the given leaves, every node empty.
    void ResetTree(unsigned leaves);
    std::vector<uint8_t> leafOf_;
    // The keys kept beside the root, kEmpty while unused, and each object's place among them
    // (1 or 2; 0 for an object with a leaf or none).
    static constexpr unsigned kSideSlots = 2;
    std::array<Entry, kSideSlots> side_{kEmpty, kEmpty};
    std::vector<uint8_t> sideOf_;
    uint8_t size_ = 0;
    uint32_t sequence_ = 0;
    // The linked form; position_ marks the listed objects (0, or kUnlisted).
    std::vector<uint8_t> position_;
    bool linked_ = false;
    uint8_t head_ = 0;
    uint8_t tail_ = 0;
    std::vector<uint8_t> next_;
    std::vector<uint8_t> prev_;
};

SMO_ENGINE_END
