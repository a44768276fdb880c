#pragma once
// Recycles packet buffers so that steady playback allocates none: buffers
// are taken from the front and given back at the back, so they are reused
// in turn, and grow to the largest request seen.

#include <list>
#include <mutex>

#include "fl_packet.h"

class FLPacketPool {
public:
    FLPacketPool() = default;
    ~FLPacketPool();
    FLPacketPool(const FLPacketPool&) = delete;
    FLPacketPool& operator=(const FLPacketPool&) = delete;

    // A packet with size 0 and, unless memory ran out, capacity >= min_size.
    // When the buffer cannot grow, the packet keeps its old buffer and
    // capacity: callers check capacity before filling it.
    FLPacket take(int min_size);
    // Takes ownership of the packet's buffer and zeroes the caller's record.
    void give(FLPacket& pkt);
    // Releases every pooled packet through FLPacket::free_pkt.
    void clear();

    int count() const;

private:
    std::list<FLPacket> packets;
    mutable std::mutex mutex;
};
