// A double-ended sequence of waiting requests in one growable ring buffer. The storage grows only
// when it holds more requests than ever before and is kept between runs, so taking requests in
// and out allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct QueueRequest {
    uint8_t type = 0;
    float arrivalTime = 0.0f;
    float deadline = 0.0f; // 0 without a waiting-time limit
    float birthTime = 0.0f;
};

class RequestRing {
public:
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear() {
        head_ = 0;
        size_ = 0;
    }

    // Position 0 is the front.
    QueueRequest& At(size_t i) { return buffer_[(head_ + i) & mask_]; }
    const QueueRequest& At(size_t i) const { return buffer_[(head_ + i) & mask_]; }
    QueueRequest& Front() { return At(0); }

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

private:
    void Reserve(size_t n) {
        if (n <= buffer_.size())
            return;
        size_t capacity = buffer_.empty() ? 16 : buffer_.size() * 2;
        while (capacity < n)
            capacity *= 2;
        std::vector<QueueRequest> grown(capacity);
        for (size_t k = 0; k < size_; ++k)
            grown[k] = At(k);
        buffer_.swap(grown);
        head_ = 0;
        mask_ = capacity - 1;
    }

    std::vector<QueueRequest> buffer_;
    size_t head_ = 0;
    size_t size_ = 0;
    size_t mask_ = 0;
};
