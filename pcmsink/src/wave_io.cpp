/*
 * Carries packets from the queue through pending and back to the pool. refill_pending takes one
 * over, consume_pending shortens it as the device accepts bytes, and drop_all empties both places
 * at once. The hand_over_ lock makes the moves out of the queue appear whole to cached_bytes.
 */
#include "wave_io.h"

#include <algorithm>
#include <cstring>

namespace orxa {

WaveIO::~WaveIO() {
    if (!queue.is_aborted()) queue.abort();
    fl_release_packet(&pending);
    // pool, then queue, release their own packets.
}

int WaveIO::pending_size() const { return __atomic_load_n(&pending.size, __ATOMIC_ACQUIRE); }

void WaveIO::store_pending_size(int size) {
    __atomic_store_n(&pending.size, size, __ATOMIC_RELEASE);
}

bool WaveIO::refill_pending() {
    std::lock_guard<std::mutex> lock(hand_over_);
    FLPacket pkt{};
    if (queue.get(&pkt, false) != FLQ_OK) return false;
    pending.capacity = pkt.capacity;
    pending.data = pkt.data;
    pending.aux0 = pkt.aux0;
    pending.aux1 = pkt.aux1;
    store_pending_size(pkt.size);
    return true;
}

void WaveIO::consume_pending(int n) {
    // Only this thread writes pending, so its own fields read plainly here.
    const int rest = pending.size - n;
    // A 10000-byte packet cut by 4096 leaves 5904, then 1808, then nothing. The ranges can
    // overlap, hence memmove.
    if (rest > 0) {
        memmove(pending.data, pending.data + n, rest);
        store_pending_size(rest);
        return;
    }
    // An empty packet ends here too, with n of 0, so its buffer is still recycled.
    store_pending_size(0);
    // pool.give zeroes only this copy, so pending must drop its pointer as well or the buffer
    // would have two owners.
    FLPacket done = pending;
    pending.capacity = 0;
    pending.data = nullptr;
    pending.aux0 = pending.aux1 = 0;
    pool.give(done);
}

int WaveIO::cached_bytes() const {
    std::lock_guard<std::mutex> lock(hand_over_);
    return queue.size() + pending_size();
}

int WaveIO::drop_all(char* keep, int max) {
    int kept = 0;
    FLPacket done{};
    {
        std::lock_guard<std::mutex> lock(hand_over_);
        done = pending;
        if (done.data && keep) {
            const int n = std::min(done.size, max);
            memcpy(keep, done.data, n);
            kept = n;
        }
        done.size = 0;
        pending.capacity = 0;
        pending.data = nullptr;
        pending.aux0 = pending.aux1 = 0;
        store_pending_size(0);
        FLPacket pkt{};
        // With max 3000 and 1000 bytes kept from pending, a 4096-byte packet gives its first 2000
        // and the loop ends.
        while (keep && kept < max && queue.get(&pkt, false) == FLQ_OK) {
            const int n = std::min(pkt.size, max - kept);
            if (n > 0) memcpy(keep + kept, pkt.data, n);
            kept += n;
            pool.give(pkt);
        }
        queue.flush();
    }
    if (done.data) pool.give(done);
    return kept;
}

}  // namespace orxa
