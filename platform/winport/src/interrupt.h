// A stop request that the device thread can sleep on: waveOutReset raises it
// to cut short the block that is playing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace winport {

class Interrupt {
public:
    using Clock = std::chrono::steady_clock;

    void request() {
        std::lock_guard<std::mutex> lock(mutex_);
        raised_ = true;
        cv_.notify_all();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        raised_ = false;
    }
    bool requested() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return raised_;
    }
    // Sleeps until the deadline; false when a request cut the sleep short.
    bool sleepUntil(Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait_until(lock, deadline, [this] { return raised_; });
        return !raised_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool raised_ = false;
};

}  // namespace winport
