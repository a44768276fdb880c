#pragma once
// Decoded frames just before a position that was stepped back to, kept in
// their native pixel format and reference-counted, so that the next steps back
// are answered from memory instead of decoding the GOP again. They are copies
// in memory of the cache's own (FrameStore): the decoder's buffers go back to
// it at once, so its pool needs no fresh memory while the cache fills.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "av_ptr.h"
#include "frame_store.h"

namespace ff {

class BackCache {
public:
    // About 85 frames of 1080p 4:2:0; fewer of larger pictures, more of smaller.
    static size_t const kDefaultBytes = size_t(256) << 20;

    explicit BackCache(size_t maxBytes = kDefaultBytes);
    ~BackCache();
    BackCache(BackCache const&) = delete;
    BackCache& operator=(BackCache const&) = delete;

    // A run holds consecutive frames in presentation order: nothing shown between
    // two of them is missing. `append` adds the next one (a copy of it), first
    // dropping the oldest while it would not fit in the byte bound; a frame that
    // does not follow the last one starts the run anew. `clear` keeps the
    // memory for the next run; releaseAll lets it go.
    void clear();
    void append(AVFrame const* frame, int64_t pts, uint64_t serial);

    // The frame shown at `target` when the run reaches from at or before it to at
    // or after it: a new reference to it, with its time and serial.
    struct Found {
        FramePtr frame;
        int64_t pts = 0;
        uint64_t serial = 0;
    };
    bool find(int64_t target, Found* out) const;

    // Readies the memory for a run of `frames` frames like `sample` (fewer when
    // the bound holds fewer) while the frames before the run are decoded.
    void prepare(AVFrame const* sample, int frames);
    // The run is complete (or given up): the memory has been written or is not needed.
    void endFill();

    // How many frames like `sample` a run for a step back to `target` keeps (at
    // least 1): half what the bound holds when a walk back starts, all of it
    // when the walk goes on past the run kept now. Most walks back are short,
    // and memory the process never had costs more than decoding into it.
    int framesToKeep(AVFrame const* sample, int64_t target) const;

    // A new bound, applied from the next append on.
    void setBound(size_t maxBytes);

    size_t bytes() const;
    size_t peakBytes() const;

    // Empties every cache in the process and frees their memory (mem_collection);
    // returns how many frames and mappings it let go.
    static unsigned releaseAll();

private:
    struct Entry {
        FramePtr frame;
        int64_t pts;
        uint64_t serial;
        size_t bytes;
    };
    unsigned releaseLocked(std::deque<Entry>* out);
    FramePtr keep(AVFrame const* frame, size_t bytes);
    int countLocked(size_t each) const;  // frames of `each` bytes in the bound, at least 1

    FrameStore store_;

    mutable std::mutex mutex_;
    std::deque<Entry> run_;
    size_t bytes_ = 0;
    size_t peak_ = 0;
    size_t max_;
};

}  // namespace ff
