/*
 * Keeps a model's objects in the order of their next event times, equal times in the order they
 * were placed. The order lives either in a tree of keys, four children to a node, with a few
 * generators in slots beside it, or in a circular linked list searched from its tail. Init picks
 * the form and the other methods act on the one in use; UseLinkedList turns the tree into the
 * list, which then stays until the next Init or Release. The times are read through pointers, so
 * an object's time is changed first and the method that moves the object is called after.
 */
#include "engine/event_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/object_calls.h"

SMO_ENGINE_BEGIN

namespace {

// NaN is the one value that differs from itself; the test relies on IEEE comparisons.
bool IsNumber(ModelTime x) {
    return x == x;
}

} // namespace

void CEventList::Init(uint8_t n, const std::unique_ptr<CQSObject>* objects) {
    active = 0;
    objects_ = objects;
    times_.resize(n);
    for (uint8_t i = 0; i < n; ++i)
        times_[i] = ObjectEventTime(*objects[i]);
    // Only the objects that can have events get a leaf: the fewer leaves, the shorter a climb.
    // One or two generators, which have an event at every arrival, keep their keys beside the
    // root instead, where a new key needs no climb.
    unsigned generators = 0;
    for (uint8_t i = 0; i < n; ++i)
        generators += objects[i]->kind == okGenerator ? 1 : 0;
    const bool sideGenerators = generators <= kSideSlots;
    leafOf_.assign(n, kNoLeaf);
    sideOf_.assign(n, 0);
    side_.fill(kEmpty);
    unsigned eventObjects = 0;
    unsigned sideObjects = 0;
    for (uint8_t i = 0; i < n; ++i) {
        if (!ObjectCanHaveEvents(*objects[i]))
            continue;
        // Side slots count from 1, so that 0 can mean none. The generators go all to the side or
        // all to leaves.
        if (sideGenerators && objects[i]->kind == okGenerator)
            sideOf_[i] = uint8_t(++sideObjects);
        else
            leafOf_[i] = uint8_t(eventObjects++);
    }
    // The smallest power of four that suffices: 5 objects get 16 leaves and depth 2, while one
    // object gets a single leaf that is also the root.
    unsigned leaves = 1;
    depth_ = 0;
    while (leaves < eventObjects) {
        leaves *= 4;
        ++depth_;
    }
    ResetTree(leaves);
    position_.assign(n, kUnlisted);
    size_ = 0;
    sequence_ = 0;
    head_ = tail_ = 0;
    next_.assign(n, kUnlisted);
    prev_.assign(n, kUnlisted);
    // A short list is scanned faster than a tree is kept.
    linked_ = eventObjects + sideObjects <= scanLimit_;
    // Objects are added by index, which settles equal times. If this pass lists nothing, the list
    // stays inactive and the second pass is skipped.
    for (uint8_t i = 0; i < n; ++i) {
        if (!ObjectListedFirst(*objects[i]))
            continue;
        AddEvent(i);
        active = 1;
    }
    if (!active)
        return;
    for (uint8_t i = 0; i < n; ++i) {
        if (ObjectListedWithArrivals(*objects[i]))
            AddEvent(i);
    }
}

void CEventList::Release() {
    active = 0;
    size_ = 0;
    linked_ = false;
    times_.clear();
    ResetTree(1);
    depth_ = 0;
    side_.fill(kEmpty);
    sideOf_.clear();
    leafOf_.clear();
    position_.clear();
    next_.clear();
    prev_.clear();
    objects_ = nullptr;
}

void CEventList::ResetTree(unsigned leaves) {
    constexpr size_t kLine = 64 / sizeof(Entry);
    leaves_ = leaves;
    // The spare line lets tree_ start on a 64-byte boundary, so no group of four children
    // straddles two lines. With 8-byte entries, a store that begins 2 entries past a boundary puts
    // tree_ 6 entries on.
    treeStore_.assign(2 * size_t(leaves) + kLine, kEmpty);
    const size_t misalignment =
        reinterpret_cast<uintptr_t>(treeStore_.data()) / sizeof(Entry) % kLine;
    tree_ = treeStore_.data() + (kLine - misalignment) % kLine;
}

bool CEventList::Listed(uint8_t object) const {
    if (object >= times_.size())
        return false;
    if (linked_)
        return position_[object] != kUnlisted;
    return HasPlace(object) && LeafOf(object) != kEmpty;
}

uint8_t CEventList::SortedEntries(std::array<Entry, 256>& sorted) const {
    unsigned n = 0;
    for (unsigned leaf = 0; leaf < leaves_; ++leaf) {
        if (tree_[leaves_ + leaf] != kEmpty)
            sorted[n++] = tree_[leaves_ + leaf];
    }
    for (const Entry entry : side_) {
        if (entry != kEmpty)
            sorted[n++] = entry;
    }
    std::sort(sorted.begin(), sorted.begin() + n, Before);
    return uint8_t(n);
}

std::vector<uint8_t> CEventList::Order() const {
    std::vector<uint8_t> order;
    if (linked_) {
        if (size_ == 0)
            return order;
        // The ring has no end mark, so the walk stops at the tail; the size test bounds it as
        // well.
        for (uint8_t c = head_;; c = next_[c]) {
            order.push_back(c);
            if (c == tail_ || order.size() > times_.size())
                break;
        }
        return order;
    }
    std::array<Entry, 256> sorted;
    const uint8_t n = SortedEntries(sorted);
    for (uint8_t i = 0; i < n; ++i)
        order.push_back(ObjectOf(sorted[i]));
    return order;
}

CEventList::Entry CEventList::Key(ModelTime time, uint8_t object) {
    if (sequence_ >= sequenceLimit_)
        Renumber();
    // Time bits rank first, then the sequence from bit 8 up, then the object in the low byte:
    // sequence 5 and object 3 give 5 * 256 + 3 = 1283 below the time. Of two equal times, the one
    // keyed first is therefore earlier.
    return TimeKeyOf(time) | Entry(++sequence_) << 8 | object;
}

// Gives the listed objects sequences 1 to n in their present order, so ties keep their order. The
// inner nodes copy leaf keys and are rebuilt from the bottom up: for 16 leaves, nodes 4 to 7, then
// node 1.
void CEventList::Renumber() {
    std::array<Entry, 256> sorted;
    const uint8_t n = SortedEntries(sorted);
    sequence_ = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t object = ObjectOf(sorted[i]);
        const Entry entry = sorted[i];
        LeafOf(object) = (entry & kTimeKeyMask) | Entry(++sequence_) << 8 | object;
    }
    for (unsigned level = leaves_ / 4; level >= 1; level /= 4) {
        for (unsigned node = level; node < 2 * level; ++node) {
            const Entry* children = tree_ + 4 * node;
            tree_[node] =
                std::min(std::min(children[0], children[1]), std::min(children[2], children[3]));
        }
    }
}

unsigned CEventList::Place(uint8_t object, Entry entry) {
    // Read through locals: the byte loads of leafOf_ may alias any member.
    const uint8_t side = sideOf_[object];
    if (side != 0) {
        side_[side - 1u] = entry;
        // Node 0 is not part of the tree, so it tells the caller that there is nothing to climb.
        return 0;
    }
    const unsigned node = leaves_ + leafOf_[object];
    tree_[node] = entry;
    return node;
}

// Works for a key that moves either way, so it recomputes each ancestor up to the root. The
// siblings come from flipping the low two bits: node 21 has 20, 23 and 22, and parent 5.
void CEventList::Set(uint8_t object, Entry entry) {
    unsigned node = Place(object, entry);
    Entry* const tree = tree_;
    for (unsigned level = node != 0 ? depth_ : 0; level > 0; --level) {
        const Entry others = std::min(tree[node ^ 1u], std::min(tree[node ^ 2u], tree[node ^ 3u]));
        entry = std::min(entry, others);
        node >>= 2;
        tree[node] = entry;
    }
}

// Only for an empty leaf or a key earlier than the object's old one; a later key would leave the
// old one standing in its ancestors.
void CEventList::SetEarlier(uint8_t object, Entry entry) {
    unsigned node = Place(object, entry);
    // An ancestor keeps its key while that is earlier than the new one, and so do all above it.
    Entry* const tree = tree_;
    for (unsigned level = node != 0 ? depth_ : 0; level > 0; --level) {
        node >>= 2;
        if (tree[node] < entry)
            return;
        tree[node] = entry;
    }
}

void CEventList::AddEvent(uint8_t object) {
    const ModelTime x = *times_[object];
    if (!linked_ && (!IsNumber(x) || !HasPlace(object)))
        UseLinkedList();
    if (linked_) {
        LinkedAdd(object);
        return;
    }
    ++size_;
    SetEarlier(object, Key(x, object));
}

// The top key still holds the old time and so names the object whose time has changed. For NaN the
// list is built from the old keys, the object is still its head, and LinkedReplaceHead then moves
// it to the tail, as no time compares greater than NaN.
void CEventList::TreeReplaceHead() {
    const uint8_t object = ObjectOf(Top());
    const ModelTime x = *times_[object];
    if (IsNumber(x)) {
        Set(object, Key(x, object));
        return;
    }
    UseLinkedList();
    LinkedReplaceHead();
}

void CEventList::ReplaceHead(uint8_t object) {
    if (!linked_) {
        const ModelTime x = *times_[object];
        const Entry bits = TimeKeyOf(x);
        const Entry old = LeafOf(object) & kTimeKeyMask;
        if (IsNumber(x) && bits == old)
            return;
        if (IsNumber(x) && bits < old) {
            SetEarlier(object, Key(x, object));
            return;
        }
        // A later time or NaN ends here. The linked form moves the object only towards the head,
        // so one whose predecessor is not later keeps its place, which a new key would not give
        // it.
        UseLinkedList();
    }
    LinkedReplaceHead(object);
}

void CEventList::DelEvent(uint8_t object) {
    if (linked_) {
        LinkedDel(object);
        return;
    }
    --size_;
    Set(object, kEmpty);
}

void CEventList::UseLinkedList() {
    if (linked_)
        return;
    // Only keys are read, not the times, so a time already changed does not disturb the order.
    // size_ must equal the number of keys, which is why AddEvent converts before it counts the new
    // object.
    std::array<Entry, 256> sorted;
    SortedEntries(sorted);
    linked_ = true;
    for (uint8_t i = 0; i < size_; ++i) {
        const uint8_t object = ObjectOf(sorted[i]);
        next_[object] = ObjectOf(sorted[i + 1 < size_ ? i + 1 : 0]);
        prev_[object] = ObjectOf(sorted[i > 0 ? i - 1 : size_ - 1]);
        position_[object] = 0;
    }
    if (size_ > 0) {
        head_ = ObjectOf(sorted[0]);
        tail_ = ObjectOf(sorted[size_ - 1]);
    }
}

// next_[after] is needed for both of the object's neighbours, so it is overwritten last.
void CEventList::LinkAfter(uint8_t object, uint8_t after) {
    prev_[object] = after;
    next_[object] = next_[after];
    prev_[next_[after]] = object;
    next_[after] = object;
}

void CEventList::Unlink(uint8_t object) {
    prev_[next_[object]] = prev_[object];
    next_[prev_[object]] = next_[object];
}

void CEventList::LinkedAdd(uint8_t object) {
    position_[object] = 0;
    if (size_++ == 0) {
        head_ = tail_ = object;
        next_[object] = prev_[object] = object;
        return;
    }
    const ModelTime x = *times_[object];
    // Walks back past later times only, so the object lands behind its equals: 5 added to 2, 5, 5,
    // 9 goes just before 9. Coming round to the tail means that all are later, and the object
    // becomes the head, linked between tail and old head.
    uint8_t c = tail_;
    if (*times_[c] > x) {
        for (;;) {
            c = prev_[c];
            if (c == tail_) {
                head_ = object;
                break;
            }
            if (*times_[c] <= x)
                break;
        }
    } else {
        tail_ = object;
    }
    LinkAfter(object, c);
}

void CEventList::LinkedReplaceHead() {
    const uint8_t h = head_;
    const ModelTime x = *times_[h];
    uint8_t c = tail_;
    while (c != h && *times_[c] > x)
        c = prev_[c];
    if (c == h)
        return;
    // When no other time is later, the ring just turns: head_ and tail_ move one step and no link
    // changes.
    if (c == tail_) {
        tail_ = h;
        head_ = next_[h];
        return;
    }
    head_ = next_[h];
    Unlink(h);
    LinkAfter(h, c);
}

void CEventList::LinkedReplaceHead(uint8_t object) {
    if (object == head_)
        return;
    const ModelTime x = *times_[object];
    uint8_t c = prev_[object];
    if (*times_[c] <= x)
        return;
    for (;;) {
        c = prev_[c];
        // The walk has passed the head, so the object is now the earliest. If it was the tail, it
        // already lies before the old head in the ring, and moving the two ends is enough.
        if (c == tail_) {
            head_ = object;
            if (object == tail_) {
                tail_ = prev_[object];
                return;
            }
            break;
        }
        if (*times_[c] <= x)
            break;
    }
    // Must precede Unlink and LinkAfter, which change the object's prev_. With 3, 5, 7, 9 and the
    // 9 now 4, the 7 becomes the tail and the object goes after 3.
    if (object == tail_)
        tail_ = prev_[tail_];
    Unlink(object);
    LinkAfter(object, c);
}

// The ends move while the object's links are still whole. Removing the last object leaves head_
// and tail_ on it, which does no harm because size_ is then 0 and LinkedAdd sets both afresh.
void CEventList::LinkedDel(uint8_t object) {
    if (object == head_)
        head_ = next_[head_];
    else if (object == tail_)
        tail_ = prev_[tail_];
    Unlink(object);
    prev_[object] = next_[object] = kUnlisted;
    position_[object] = kUnlisted;
    --size_;
}

SMO_ENGINE_END
