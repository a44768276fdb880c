#pragma once
// The queue side of one playback: packets written by the caller, the pool
// that recycles their buffers, and the unplayed rest of a packet larger than
// one device block.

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
    // Moves pending out; pending is left all zero so that its buffer has a
    // single owner.
    FLPacket take_pending();
    void set_pending(const FLPacket& pkt);

    FLQueue queue;
    FLPacketPool pool;
    FLPacket pending{};
};

}  // namespace orxa
