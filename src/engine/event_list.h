// The future-event list of a run: the model's objects in order of their next own event time,
// read from the objects themselves, in a circular doubly linked list of object indices.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CQSObject;

class CEventList {
public:
    uint8_t count = 0;
    uint8_t active = 0; // 1 once an object was listed
    uint8_t head = 0;
    uint8_t tail = 0;

    // Lists the generators that have a request-type mix and, when there is one, every channel
    // with failures. The objects' first event times must already be set.
    void Init(uint8_t n, const std::unique_ptr<CQSObject>* objects);
    void Release();

    CQSObject* Head() const { return objects_[head].get(); }
    bool Listed(uint8_t object) const { return object < count && next_[object] != kUnlisted; }
    uint8_t Next(uint8_t object) const { return next_[object]; }
    uint8_t Prev(uint8_t object) const { return prev_[object]; }

    // Inserts an unlisted object after every listed one whose time is not later.
    void AddEvent(uint8_t object);
    // Re-places the head after its time moved later.
    void ReplaceHead();
    // Re-places a listed object after its time moved earlier.
    void ReplaceHead(uint8_t object);
    void DelEvent(uint8_t object);

private:
    static constexpr uint8_t kUnlisted = 255;

    float Time(uint8_t object) const;
    void LinkAfter(uint8_t object, uint8_t after);
    void Unlink(uint8_t object);

    const std::unique_ptr<CQSObject>* objects_ = nullptr; // the model's array, not owned
    std::vector<uint8_t> next_;
    std::vector<uint8_t> prev_;
};
