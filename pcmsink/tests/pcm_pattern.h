#pragma once
// Test helpers that need nothing but the standard library (they also serve
// the tests on the system's own device API): PCM patterns that are never
// zero, so that they stand apart from silence, and waits on conditions with
// a deadline.

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace pcmtest {

using namespace std::chrono_literals;

constexpr auto kDeadline = std::chrono::seconds(20);

// Polls pred until it holds or the deadline passes.
inline bool wait_until(const std::function<bool()>& pred,
                       std::chrono::milliseconds deadline = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// len bytes of 1..255, different for each seed.
inline std::vector<char> pattern(int len, unsigned seed) {
    std::vector<char> bytes(len);
    for (int i = 0; i < len; ++i) bytes[i] = char(1 + (seed * 31u + unsigned(i)) % 255u);
    return bytes;
}

}  // namespace pcmtest
