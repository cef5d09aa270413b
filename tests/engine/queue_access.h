// The queue tests' way into a queue's run state.
#pragma once

#include <vector>

#include "engine/queue.h"

struct QueueTestAccess {
    // Counts `inputs` requests of the first type as taken in, as if that many had come.
    static void MoveInputs(CQueue& queue, uint32_t inputs) {
        queue.run_.entries[1].inputs = inputs;
    }
    static const QueueRun& Run(const CQueue& queue) { return queue.run_; }
    // The requests waiting in each priority class, in order, without the gone ones.
    static std::vector<std::vector<QueueRequest>> Waiting(const CQueue& queue) {
        std::vector<std::vector<QueueRequest>> classes(queue.classCount);
        for (uint8_t c = 0; c < queue.classCount; ++c) {
            const RequestRing& ring = queue.run_.rings[c];
            for (size_t i = 0; i < ring.Size(); ++i) {
                if (!ring.At(i).gone)
                    classes[c].push_back(ring.At(i));
            }
        }
        return classes;
    }
};
