#pragma once
// SIGINT and SIGTERM as a cancel: the signals are blocked in every thread and
// taken by one thread of their own (sigwait), which sets the flag and calls
// the hook (the writer's cancel), so nothing runs in a signal handler.
#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace orxrender {

class CancelWatch {
public:
    // Call before any other thread starts, so that all inherit the mask.
    CancelWatch();
    ~CancelWatch();
    void onCancel(std::function<void()> hook);
    // The signal that cancelled, or 0.
    int signal() const { return signal_.load(); }
    const std::atomic<bool>* flag() const { return &cancelled_; }

private:
    std::atomic<int> signal_{0};
    std::atomic<bool> cancelled_{false};
    std::function<void()> hook_;
    std::atomic<bool> hookSet_{false};
    std::thread thread_;
};

}  // namespace orxrender
