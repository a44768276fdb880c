#include "fl_packet_pool.h"

#include <cstdlib>
#include <new>

FLPacketPool::~FLPacketPool() { clear(); }

FLPacket FLPacketPool::take(int min_size) {
    std::lock_guard<std::mutex> lock(mutex);
    FLPacket pkt{};
    if (!packets.empty()) {
        pkt = packets.front();
        packets.pop_front();
        pkt.size = 0;
    }
    if (min_size > pkt.capacity) {
        // On failure the old buffer stays valid and stays with the packet.
        if (void* grown = realloc(pkt.data, static_cast<size_t>(min_size))) {
            pkt.data = static_cast<char*>(grown);
            pkt.capacity = min_size;
        }
    }
    return pkt;
}

void FLPacketPool::give(FLPacket& pkt) {
    std::lock_guard<std::mutex> lock(mutex);
    try {
        packets.push_back(pkt);
    } catch (const std::bad_alloc&) {
        // No node for it: release the buffer rather than leak it.
        fl_release_packet(&pkt);
    }
    pkt = FLPacket{};
}

void FLPacketPool::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    for (FLPacket& pkt : packets) fl_release_packet(&pkt);
    packets.clear();
}

int FLPacketPool::count() const {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(packets.size());
}
