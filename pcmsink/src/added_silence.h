#pragma once
// Where in the stream the device plays the fill thread put silence of its own
// (when nothing was queued), so that the device's position can be told in the
// caller's bytes: a clock that maps those bytes to what they carry must not
// count the silence in between. Thread-safe: the fill thread notes, any
// thread asks.

#include <cstdint>
#include <deque>
#include <mutex>

namespace orxa {

class AddedSilence {
public:
    // A new stream: nothing handed over yet.
    void clear();
    // The next `bytes` handed to the device; `added`: silence of our own.
    // Noted before they go, so that the device never plays bytes not yet noted.
    void handing(int64_t bytes, bool added);
    // Of the first `played` bytes of the stream, those that were the caller's.
    // `played` never goes back between clears.
    int64_t callers_bytes(int64_t played);
    // The stream goes on from byte `at` (at most what was handed): the bytes
    // handed after it were dropped unplayed. The caller's bytes before `at`.
    int64_t rewind(int64_t at);

private:
    struct Run {
        int64_t start;
        int64_t bytes;
    };
    std::mutex mutex_;
    int64_t handed_ = 0;
    int64_t heard_added_ = 0;  // in runs already played and dropped
    std::deque<Run> runs_;
};

}  // namespace orxa
