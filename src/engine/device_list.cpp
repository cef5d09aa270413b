#include "engine/device_list.h"

void CDeviceList::Init(uint8_t n) {
    size = n;
    records_.assign(n, ServiceRecord{});
    next_.resize(n);
    prev_.resize(n);
    for (uint8_t i = 0; i < n; ++i) {
        next_[i] = uint8_t(i + 1);
        prev_[i] = uint8_t(i - 1);
    }
    if (n > 0) {
        prev_[0] = uint8_t(n - 1);
        next_[n - 1] = 0;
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
    records_.clear();
    next_.clear();
    prev_.clear();
}

float CDeviceList::StartService(const ServiceRecord& record) {
    uint8_t d;
    const bool wasEmpty = empty;
    if (wasEmpty) {
        first = last = 0;
        empty = 0;
        d = 0;
    } else {
        d = next_[last];
    }
    const float previousEnd = records_[d].endTime;
    records_[d] = record;
    ++busy;
    if (wasEmpty)
        return previousEnd;
    if (records_[last].endTime <= record.endTime) {
        last = d;
        return previousEnd;
    }
    uint8_t c;
    bool newFirst = false;
    if (last == first) {
        c = prev_[first];
        newFirst = true;
    } else {
        c = prev_[last];
        while (records_[c].endTime > record.endTime) {
            if (c == first) {
                c = prev_[first];
                newFirst = true;
                break;
            }
            c = prev_[c];
        }
    }
    if (!(newFirst && next_[d] == first)) {
        prev_[next_[d]] = last;
        next_[last] = next_[d];
        next_[d] = next_[c];
        prev_[d] = c;
        prev_[next_[c]] = d;
        next_[c] = d;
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
        first = next_[first];
    --busy;
}
