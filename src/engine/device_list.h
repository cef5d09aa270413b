// The devices of a channel: one ring in which the busy devices run from `first` to `last` in
// order of their end times and the free ones follow in the order they became free.
#pragma once

#include <cstdint>
#include <vector>

struct ServiceRecord {
    uint8_t type = 0;
    float endTime = 0.0f; // for a free device, when its last service ended
    float startTime = 0.0f;
    float birthTime = 0.0f;
};

class CDeviceList {
public:
    uint8_t size = 0;
    uint8_t first = 0;
    uint8_t last = 0;
    uint8_t busy = 0;
    uint8_t empty = 1;

    // A ring of n free devices. Reuses its arrays, so a run allocates only when n grows.
    void Init(uint8_t n);
    void Release();

    ServiceRecord& Item(uint8_t i) { return Slots()[i].record; }
    const ServiceRecord& Item(uint8_t i) const { return Slots()[i].record; }
    ServiceRecord& First() { return Slots()[first].record; }
    const ServiceRecord& First() const { return Slots()[first].record; }
    uint8_t Next(uint8_t i) const { return Slots()[i].next; }
    uint8_t Prev(uint8_t i) const { return Slots()[i].prev; }

    // Puts the record on the device free longest and returns the time that device became free
    // (0 when unused in the run). Only while busy < size.
    float StartService(const ServiceRecord& record);
    // Frees device `first`.
    void EndService();

private:
    // A device's record and its neighbours in the ring, side by side in one block.
    struct Slot {
        ServiceRecord record;
        uint8_t next = 0;
        uint8_t prev = 0;
    };
    // A channel of one or two devices keeps them in place, beside the rest of its run state.
    static constexpr uint8_t kInlineSlots = 2;
    Slot* Slots() { return size <= kInlineSlots ? inlineSlots_ : moreSlots_.data(); }
    const Slot* Slots() const { return size <= kInlineSlots ? inlineSlots_ : moreSlots_.data(); }
    Slot inlineSlots_[kInlineSlots];
    std::vector<Slot> moreSlots_;
};
