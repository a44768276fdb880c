#pragma once
// The queue side of one playback: packets written by the caller, the pool
// that recycles their buffers, and the unplayed rest of the packet that the
// fill thread is cutting into device blocks.

#include <mutex>

#include "fl_packet_pool.h"
#include "fl_queue.h"

namespace orxa {

class WaveIO {
public:
    WaveIO() = default;
    virtual ~WaveIO();
    WaveIO(const WaveIO&) = delete;
    WaveIO& operator=(const WaveIO&) = delete;

    // pending belongs to the fill thread; its size is also read by the
    // caller's thread (cached_bytes), so size is only read and written
    // atomically there.
    int pending_size() const;
    // Moves the oldest queued packet (possibly empty) into pending, which
    // must be empty. False when none is queued or the queue is aborted.
    bool refill_pending();
    // Drops the first n bytes of pending once they have been handed to the
    // device; an emptied packet goes back to the pool.
    void consume_pending(int n);
    // Drops every queued packet and the rest of pending (fill thread only),
    // copying the first up to `max` of their bytes into `keep` first; the
    // count copied.
    int drop_all(char* keep, int max);

    // Queued bytes (with the per-packet record overhead) plus pending.
    // A packet is counted in the queue or in pending at every moment, and
    // its bytes leave the count only once the device has them, so a caller
    // that waits for 0 loses nothing by stopping then.
    int cached_bytes() const;

    FLQueue queue;
    FLPacketPool pool;
    FLPacket pending{};

private:
    void store_pending_size(int size);

    // Held while a packet moves from the queue into pending and while the
    // two are summed, so that the sum never misses it or counts it twice.
    mutable std::mutex hand_over_;
};

}  // namespace orxa
