#include "wave_io.h"

namespace orxa {

WaveIO::~WaveIO() {
    if (!queue.is_aborted()) queue.abort();
    fl_release_packet(&pending);
    // pool, then queue, release their own packets.
}

int WaveIO::pending_size() const { return __atomic_load_n(&pending.size, __ATOMIC_ACQUIRE); }

FLPacket WaveIO::take_pending() {
    FLPacket pkt = pending;
    pkt.size = pending_size();
    pending.capacity = 0;
    pending.data = nullptr;
    pending.aux0 = pending.aux1 = 0;
    __atomic_store_n(&pending.size, 0, __ATOMIC_RELEASE);
    return pkt;
}

void WaveIO::set_pending(const FLPacket& pkt) {
    pending.capacity = pkt.capacity;
    pending.data = pkt.data;
    pending.aux0 = pkt.aux0;
    pending.aux1 = pkt.aux1;
    __atomic_store_n(&pending.size, pkt.size, __ATOMIC_RELEASE);
}

}  // namespace orxa
