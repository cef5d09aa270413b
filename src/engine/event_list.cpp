#include "engine/event_list.h"

#include "engine/channel.h"
#include "engine/generator.h"

float CEventList::Time(uint8_t object) const {
    return objects_[object]->NextTime();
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

void CEventList::Init(uint8_t n, const std::unique_ptr<CQSObject>* objects) {
    count = n;
    active = 0;
    head = 0;
    tail = 0;
    objects_ = objects;
    next_.assign(n, kUnlisted);
    prev_.assign(n, kUnlisted);
    for (uint8_t i = 0; i < n; ++i) {
        const CQSObject& object = *objects[i];
        if (object.kind != okGenerator || static_cast<const CGenerator&>(object).typeCount == 0)
            continue;
        if (!active) {
            head = tail = i;
            next_[i] = prev_[i] = i;
            active = 1;
        } else {
            AddEvent(i);
        }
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
    head = 0;
    tail = 0;
    next_.clear();
    prev_.clear();
    objects_ = nullptr;
}

void CEventList::AddEvent(uint8_t object) {
    const float x = Time(object);
    uint8_t c = tail;
    if (Time(c) > x) {
        for (;;) {
            c = prev_[c];
            if (c == tail) {
                head = object;
                break;
            }
            if (Time(c) <= x)
                break;
        }
    } else {
        tail = object;
    }
    LinkAfter(object, c);
}

void CEventList::ReplaceHead() {
    const uint8_t h = head;
    const float x = Time(h);
    uint8_t c = tail;
    while (c != h && Time(c) > x)
        c = prev_[c];
    if (c == h)
        return;
    if (c == tail) {
        tail = h;
        head = next_[h];
        return;
    }
    head = next_[h];
    Unlink(h);
    LinkAfter(h, c);
}

void CEventList::ReplaceHead(uint8_t object) {
    if (object == head)
        return;
    const float x = Time(object);
    uint8_t c = prev_[object];
    if (Time(c) <= x)
        return;
    for (;;) {
        c = prev_[c];
        if (c == tail) {
            head = object;
            if (object == tail) {
                tail = prev_[object];
                return;
            }
            break;
        }
        if (Time(c) <= x)
            break;
    }
    if (object == tail)
        tail = prev_[tail];
    Unlink(object);
    LinkAfter(object, c);
}

void CEventList::DelEvent(uint8_t object) {
    if (object == head)
        head = next_[head];
    else if (object == tail)
        tail = prev_[tail];
    Unlink(object);
    prev_[object] = next_[object] = kUnlisted;
}
