// The queue tests' way into a queue's run state.
#pragma once

#include "engine/queue.h"

struct QueueTestAccess {
    // Counts `inputs` requests of the first type as taken in, as if that many had come.
    static void MoveInputs(CQueue& queue, uint32_t inputs) {
        queue.run_.entries[1].inputs = inputs;
    }
    static const QueueRun& Run(const CQueue& queue) { return queue.run_; }
};
