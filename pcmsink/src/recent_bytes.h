#pragma once
// The last bytes the fill thread handed to the device, by their place in the
// stream, so that what the device holds but has not played yet can be had
// again: a pause that drops the device's blocks fades out from the byte
// being heard instead of stopping dead. Fill thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orxa {

class RecentBytes {
public:
    explicit RecentBytes(int capacity) : ring_(static_cast<size_t>(capacity > 0 ? capacity : 1)) {}

    // Empty, holding the last `capacity` bytes from now on.
    void clear(int capacity);
    // The next n bytes of the stream.
    void add(const char* data, int n);
    // Copies up to max bytes from stream byte `from` on, as far as they are
    // still held; the count copied.
    int copy_from(int64_t from, char* out, int max) const;
    // The stream goes on from byte `at` (at most its end): later bytes were dropped.
    void rewind(int64_t at);
    int64_t end() const { return end_; }

private:
    std::vector<char> ring_;
    int64_t end_ = 0;  // bytes added since the start, less those rewound
};

}  // namespace orxa
