/*
 * Keeps the devices in a circular list linked by slot indices, so starting or ending a service
 * relinks or moves an index instead of moving records. Init must come first; StartService then
 * takes the slot after `last` and sorts it in by end time, and EndService releases the one at
 * `first`.
 */
#include "engine/device_list.h"

void CDeviceList::Init(uint8_t n) {
    // Slots() picks the storage by `size`, so this must be set before it is called.
    size = n;
    if (n > kInlineSlots)
        moreSlots_.assign(n, Slot{});
    Slot* const slots = Slots();
    for (uint8_t i = 0; i < n; ++i) {
        slots[i] = Slot{};
        slots[i].next = uint8_t(i + 1);
        // Slot 0 gets 255 here and is corrected after the loop. For n = 3, next becomes 1, 2, 0
        // and prev 2, 0, 1.
        slots[i].prev = uint8_t(i - 1);
    }
    if (n > 0) {
        slots[0].prev = uint8_t(n - 1);
        slots[n - 1].next = 0;
    }
    busy = 0;
    first = last = 0;
    empty = 1;
}

void CDeviceList::Release() {
    size = 0;
    busy = 0;
    first = last = 0;
    empty = 1;
    moreSlots_.clear();
}

float CDeviceList::StartService(const ServiceRecord& record) {
    Slot* const slots = Slots();
    uint8_t d;
    const bool wasEmpty = empty;
    if (wasEmpty) {
        first = last = 0;
        empty = 0;
        d = 0;
    } else {
        d = slots[last].next;
    }
    const float previousEnd = slots[d].record.endTime;
    slots[d].record = record;
    ++busy;
    if (wasEmpty)
        return previousEnd;
    // On equal end times the new service goes behind the older ones.
    if (slots[last].record.endTime <= record.endTime) {
        last = d;
        return previousEnd;
    }
    uint8_t c;
    bool newFirst = false;
    if (last == first) {
        c = slots[first].prev;
        newFirst = true;
    } else {
        c = slots[last].prev;
        // With busy end times 5 and 9 and a new 7, the walk stops at 5 and the device is linked
        // between them.
        while (slots[c].record.endTime > record.endTime) {
            if (c == first) {
                c = slots[first].prev;
                newFirst = true;
                break;
            }
            c = slots[c].prev;
        }
    }
    // When the only free device becomes the new first, it already sits just before the old one, so
    // moving `first` is enough.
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

void CDeviceList::EndService() {
    if (empty)
        return;
    if (first == last)
        empty = 1;
    else
        first = Slots()[first].next;
    --busy;
}
