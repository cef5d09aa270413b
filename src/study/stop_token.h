// How a caller asks runs in other threads to stop: RequestStop from anywhere, or a poll that the
// runs call at their checks (a signal flag, a wall-time bound). Once asked, it stays asked.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

class StopToken {
public:
    StopToken() = default;
    // poll is called from the threads that run, at every check until it says stop.
    explicit StopToken(std::function<bool()> poll) : poll_(std::move(poll)) {}
    StopToken(const StopToken&) = delete;
    StopToken& operator=(const StopToken&) = delete;

    void RequestStop() { stopped_ = true; }
    bool StopRequested() const {
        if (stopped_) {
            return true;
        }
        if (poll_ && poll_()) {
            stopped_ = true;
        }
        return stopped_;
    }

private:
    std::function<bool()> poll_;
    mutable std::atomic<bool> stopped_{false};
};
