#include "engine/event_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/channel.h"
#include "engine/generator.h"
#include "engine/queue.h"

namespace {

// Disposes have no events of their own.
const float kNoEventTime = 0.0f;

const float* TimeOf(const CQSObject& object) {
    switch (object.kind) {
    case okGenerator:
        return &static_cast<const CGenerator&>(object).nextTime;
    case okChannel:
        return &static_cast<const CChannel&>(object).nextTime;
    case okQueue:
        return &static_cast<const CQueue&>(object).nextTimeout;
    default:
        return &kNoEventTime;
    }
}

bool IsNumber(float x) {
    return x == x;
}

} // namespace

void CEventList::Init(uint8_t n, const std::unique_ptr<CQSObject>* objects) {
    count = n;
    active = 0;
    objects_ = objects;
    times_.resize(n);
    for (uint8_t i = 0; i < n; ++i)
        times_[i] = TimeOf(*objects[i]);
    heap_.resize(n);
    position_.assign(n, kUnlisted);
    size_ = 0;
    sequence_ = 0;
    head_ = tail_ = 0;
    next_.assign(n, kUnlisted);
    prev_.assign(n, kUnlisted);
    // A short list is scanned faster than a heap is kept.
    uint8_t eventObjects = 0;
    for (uint8_t i = 0; i < n; ++i)
        eventObjects += objects[i]->kind != okDispose;
    linked_ = eventObjects <= scanLimit;
    for (uint8_t i = 0; i < n; ++i) {
        const CQSObject& object = *objects[i];
        if (object.kind != okGenerator || static_cast<const CGenerator&>(object).typeCount == 0)
            continue;
        AddEvent(i);
        active = 1;
    }
    if (!active)
        return;
    for (uint8_t i = 0; i < n; ++i) {
        const CQSObject& object = *objects[i];
        if (object.kind == okChannel && static_cast<const CChannel&>(object).failuresOn)
            AddEvent(i);
    }
}

void CEventList::Release() {
    count = 0;
    active = 0;
    size_ = 0;
    linked_ = false;
    times_.clear();
    heap_.clear();
    position_.clear();
    next_.clear();
    prev_.clear();
    objects_ = nullptr;
}

std::vector<uint8_t> CEventList::Order() const {
    std::vector<uint8_t> order;
    if (linked_) {
        if (size_ == 0)
            return order;
        for (uint8_t c = head_;; c = next_[c]) {
            order.push_back(c);
            if (c == tail_ || order.size() > count)
                break;
        }
        return order;
    }
    std::vector<Entry> sorted(heap_.begin(), heap_.begin() + size_);
    std::sort(sorted.begin(), sorted.end(), Before);
    for (const Entry entry : sorted)
        order.push_back(ObjectOf(entry));
    return order;
}

uint64_t CEventList::TimeBits(float time) {
    if (time == 0.0f)
        time = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &time, sizeof bits);
    bits = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return uint64_t(bits) << 32;
}

CEventList::Entry CEventList::Key(float time, uint8_t object) {
    if (sequence_ >= sequenceLimit)
        Renumber();
    return TimeBits(time) | uint64_t(++sequence_) << 8 | object;
}

void CEventList::Renumber() {
    std::array<Entry, 256> sorted;
    std::copy(heap_.begin(), heap_.begin() + size_, sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + size_, Before);
    sequence_ = 0;
    for (uint8_t i = 0; i < size_; ++i) {
        const uint8_t object = ObjectOf(sorted[i]);
        Entry& entry = heap_[position_[object]];
        entry = (entry & kTimeMask) | uint64_t(++sequence_) << 8 | object;
    }
}

// The heap's arrays are read through locals: the position stores are bytes, which may alias any
// member, so the compiler would load the members again after each one.
void CEventList::SiftUp(uint8_t position) {
    Entry* const heap = heap_.data();
    uint8_t* const positions = position_.data();
    const Entry entry = heap[position];
    while (position > 0) {
        const uint8_t parent = uint8_t((position - 1) / 2);
        if (!Before(entry, heap[parent]))
            break;
        heap[position] = heap[parent];
        positions[ObjectOf(heap[position])] = position;
        position = parent;
    }
    heap[position] = entry;
    positions[ObjectOf(entry)] = position;
}

void CEventList::SiftDown(uint8_t position) {
    // The hole goes down to a leaf along the earlier children, then the entry climbs back from
    // there: a re-placed head is usually late, so it climbs little, and the descent costs no
    // comparison with the entry itself.
    Entry* const heap = heap_.data();
    uint8_t* const positions = position_.data();
    const unsigned size = size_;
    const Entry entry = heap[position];
    unsigned hole = position;
    for (unsigned child = 2u * hole + 1u; child < size; child = 2u * hole + 1u) {
        if (child + 1 < size)
            child += unsigned(Before(heap[child + 1], heap[child]));
        heap[hole] = heap[child];
        positions[ObjectOf(heap[hole])] = uint8_t(hole);
        hole = child;
    }
    while (hole > position) {
        const unsigned parent = (hole - 1) / 2;
        if (!Before(entry, heap[parent]))
            break;
        heap[hole] = heap[parent];
        positions[ObjectOf(heap[hole])] = uint8_t(hole);
        hole = parent;
    }
    heap[hole] = entry;
    positions[ObjectOf(entry)] = uint8_t(hole);
}

void CEventList::AddEvent(uint8_t object) {
    const float x = *times_[object];
    if (!linked_ && !IsNumber(x))
        UseLinkedList();
    if (linked_) {
        LinkedAdd(object);
        return;
    }
    heap_[size_] = Key(x, object);
    position_[object] = size_;
    SiftUp(size_++);
}

void CEventList::ReplaceHead() {
    if (!linked_) {
        const uint8_t object = ObjectOf(heap_[0]);
        const float x = *times_[object];
        if (IsNumber(x)) {
            heap_[0] = Key(x, object);
            SiftDown(0);
            return;
        }
        UseLinkedList();
    }
    LinkedReplaceHead();
}

void CEventList::ReplaceHead(uint8_t object) {
    if (!linked_) {
        const float x = *times_[object];
        const uint64_t bits = TimeBits(x);
        Entry& entry = heap_[position_[object]];
        const uint64_t old = entry & kTimeMask;
        if (IsNumber(x) && bits == old)
            return;
        if (IsNumber(x) && bits < old) {
            entry = Key(x, object);
            SiftUp(position_[object]);
            return;
        }
        UseLinkedList();
    }
    LinkedReplaceHead(object);
}

void CEventList::DelEvent(uint8_t object) {
    if (linked_) {
        LinkedDel(object);
        return;
    }
    const uint8_t position = position_[object];
    position_[object] = kUnlisted;
    const Entry last = heap_[--size_];
    if (position == size_)
        return;
    Put(position, last);
    SiftUp(position);
    SiftDown(position_[ObjectOf(last)]);
}

void CEventList::UseLinkedList() {
    if (linked_)
        return;
    std::array<Entry, 256> sorted;
    std::copy(heap_.begin(), heap_.begin() + size_, sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + size_, Before);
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
    const float x = *times_[object];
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
    const float x = *times_[h];
    uint8_t c = tail_;
    while (c != h && *times_[c] > x)
        c = prev_[c];
    if (c == h)
        return;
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
    const float x = *times_[object];
    uint8_t c = prev_[object];
    if (*times_[c] <= x)
        return;
    for (;;) {
        c = prev_[c];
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
    if (object == tail_)
        tail_ = prev_[tail_];
    Unlink(object);
    LinkAfter(object, c);
}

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
