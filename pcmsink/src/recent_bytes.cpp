/*
 * Keeps stream bytes in a ring where byte p sits at index p modulo the ring's size, so new bytes
 * overwrite the oldest.
 */
#include "recent_bytes.h"

#include <algorithm>

namespace orxa {

void RecentBytes::clear(int capacity) {
    ring_.assign(static_cast<size_t>(capacity > 0 ? capacity : 1), 0);
    end_ = 0;
}

void RecentBytes::add(const char* data, int n) {
    const int64_t size = static_cast<int64_t>(ring_.size());
    for (int i = 0; i < n; ++i) ring_[static_cast<size_t>((end_ + i) % size)] = data[i];
    end_ += n;
}

int RecentBytes::copy_from(int64_t from, char* out, int max) const {
    const int64_t size = static_cast<int64_t>(ring_.size());
    // With a ring of 10 and end_ at 25, start is 15; asking for 8 bytes from 22 yields 3.
    const int64_t start = std::max<int64_t>(0, end_ - size);
    if (from < start || from >= end_ || max <= 0) return 0;
    const int n = static_cast<int>(std::min<int64_t>(max, end_ - from));
    for (int i = 0; i < n; ++i) out[i] = ring_[static_cast<size_t>((from + i) % size)];
    return n;
}

void RecentBytes::rewind(int64_t at) { end_ = std::clamp<int64_t>(at, 0, end_); }

}  // namespace orxa
