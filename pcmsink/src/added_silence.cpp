/*
 * Tracks which bytes of a stream were added silence, so that a played position can be converted
 * into a count of the caller's own bytes. handing() must be called in stream order, as each block
 * starts at the running total handed_.
 */
#include "added_silence.h"

#include <algorithm>

namespace orxa {

void AddedSilence::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    handed_ = 0;
    heard_added_ = 0;
    runs_.clear();
}

void AddedSilence::handing(int64_t bytes, bool added) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (added && bytes > 0) {
        if (!runs_.empty() && runs_.back().start + runs_.back().bytes == handed_)
            runs_.back().bytes += bytes;
        else
            runs_.push_back({handed_, bytes});
    }
    handed_ += bytes;
}

int64_t AddedSilence::callers_bytes(int64_t played) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Runs played to their end are kept as a sum only.
    while (!runs_.empty() && runs_.front().start + runs_.front().bytes <= played) {
        heard_added_ += runs_.front().bytes;
        runs_.pop_front();
    }
    int64_t added = heard_added_;
    // A run partly played counts up to the position: with 50 silent bytes from 100, played 120
    // gives 20 added and 100 of the caller's.
    if (!runs_.empty() && runs_.front().start < played) added += played - runs_.front().start;
    return std::max<int64_t>(0, played - added);
}

int64_t AddedSilence::rewind(int64_t at) {
    std::lock_guard<std::mutex> lock(mutex_);
    at = std::clamp<int64_t>(at, 0, handed_);
    while (!runs_.empty() && runs_.back().start >= at) runs_.pop_back();
    // The run crossing the cut is shortened: 50 bytes from 100, cut at 120, keep 20.
    if (!runs_.empty() && runs_.back().start + runs_.back().bytes > at)
        runs_.back().bytes = at - runs_.back().start;
    handed_ = at;
    int64_t added = heard_added_;
    for (const Run& run : runs_) added += run.bytes;
    return std::max<int64_t>(0, at - added);
}

}  // namespace orxa
