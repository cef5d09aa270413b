// A double-ended sequence of waiting requests in one growable ring buffer. The storage grows only
// when it holds more requests than ever before and is kept between runs, so taking requests in
// and out allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/model_time.h"

SMO_ENGINE_BEGIN

struct QueueRequest {
    uint8_t type = 0;
    // Left in place by a queue that takes requests out of the middle (MarkGone); in what would
    // be padding, so a request stays 16 bytes.
    uint8_t gone = 0;
    ModelTime arrivalTime = 0.0f;
    ModelTime deadline = 0.0f; // 0 without a waiting-time limit
    ModelTime birthTime = 0.0f;
};

class RequestRing {
public:
    // The places of a ring hold its requests; a request keeps its place until the storage grows
    // or the ring is compacted (Capacity changes, or Compact).
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear() {
        head_ = 0;
        size_ = 0;
        gone_ = 0;
    }
    size_t Capacity() const { return buffer_.size(); }

    // Position 0 is the front.
    QueueRequest& At(size_t i) { return buffer_[(head_ + i) & mask_]; }
    const QueueRequest& At(size_t i) const { return buffer_[(head_ + i) & mask_]; }
    QueueRequest& Front() { return At(0); }
    size_t PlaceOf(size_t i) const { return (head_ + i) & mask_; }
    size_t PositionOf(size_t place) const { return (place - head_) & mask_; }

    void PushBack(const QueueRequest& request) {
        Reserve(size_ + 1);
        buffer_[(head_ + size_) & mask_] = request;
        ++size_;
    }
    void PopFront() {
        head_ = (head_ + 1) & mask_;
        --size_;
    }
    void PopBack() { --size_; }

    // Removes position i, moving the shorter side.
    void Erase(size_t i) {
        if (i < size_ / 2) {
            for (size_t k = i; k > 0; --k)
                At(k) = At(k - 1);
            PopFront();
        } else {
            for (size_t k = i; k + 1 < size_; ++k)
                At(k) = At(k + 1);
            PopBack();
        }
    }
    // Inserts before position i (i = Size() appends).
    void Insert(size_t i, const QueueRequest& request) {
        Reserve(size_ + 1);
        ++size_;
        for (size_t k = size_ - 1; k > i; --k)
            At(k) = At(k - 1);
        At(i) = request;
    }

    // A ring that keeps tags has a 32-bit word beside each place, which moves with its request.
    void KeepTags(bool keep) {
        if (!keep)
            tags_.reset();
        else if (!tags_)
            tags_ = std::make_unique<uint32_t[]>(buffer_.size());
    }
    uint32_t& TagOfPlace(size_t place) { return tags_[place]; }

    // Takes position i out without moving the others: it stays as a gone request (counted by
    // Size) until it reaches an end of the ring, where the gone ones leave at once. So the front
    // and the back are never gone.
    void MarkGone(size_t i) {
        At(i).gone = 1;
        ++gone_;
        while (size_ > 0 && At(0).gone) {
            PopFront();
            --gone_;
        }
        while (size_ > 0 && At(size_ - 1).gone) {
            PopBack();
            --gone_;
        }
    }
    size_t Gone() const { return gone_; }
    // Moves the requests that are not gone together, in their order; their places change.
    void Compact() {
        size_t kept = 0;
        for (size_t k = 0; k < size_; ++k) {
            if (At(k).gone)
                continue;
            // Position `kept` is never past k: it was read already, or is k itself.
            if (tags_)
                tags_[PlaceOf(kept)] = tags_[PlaceOf(k)];
            At(kept++) = At(k);
        }
        size_ = kept;
        gone_ = 0;
    }

private:
    // The check in line, the growth (the rare case) out of line.
    void Reserve(size_t n) {
        if (n > buffer_.size())
            Grow(n);
    }
    [[gnu::noinline]] void Grow(size_t n) {
        size_t capacity = buffer_.empty() ? 16 : buffer_.size() * 2;
        while (capacity < n)
            capacity *= 2;
        std::vector<QueueRequest> grown(capacity);
        for (size_t k = 0; k < size_; ++k)
            grown[k] = At(k);
        if (tags_) {
            auto grownTags = std::make_unique<uint32_t[]>(capacity);
            for (size_t k = 0; k < size_; ++k)
                grownTags[k] = tags_[PlaceOf(k)];
            tags_ = std::move(grownTags);
        }
        buffer_.swap(grown);
        head_ = 0;
        mask_ = capacity - 1;
    }

    // What a request coming or going reads first; the ring stays within one cache line.
    std::vector<QueueRequest> buffer_;
    size_t head_ = 0;
    size_t size_ = 0;
    size_t mask_ = 0;
    // As many as buffer_ holds, or none when the ring keeps no tags.
    std::unique_ptr<uint32_t[]> tags_;
    uint32_t gone_ = 0;
};

SMO_ENGINE_END
