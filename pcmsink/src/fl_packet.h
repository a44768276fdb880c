#pragma once
// The unit that carries PCM from a writer to the fill thread.

#include <atomic>
#include <cstdint>

struct FLPacket {
    int32_t capacity;  // bytes allocated at data
    int32_t size;      // bytes of valid PCM at the start of data
    char* data;        // malloc/realloc/free heap buffer
    uint32_t aux0;     // carried, never interpreted; always 0 here
    uint32_t aux1;

    using FreeFn = void (*)(FLPacket*);
    // Releases a packet's contents. Installed by the first FLQueue; every
    // release of a queued or pooled packet goes through it.
    static std::atomic<FreeFn> free_pkt;
};

// Byte counts charge each queued packet with the size of its record on the
// platform the counts were defined for (five 32-bit words). Kept fixed so
// that cached_bytes reports the same figures on every build.
constexpr int kFLPacketRecordBytes = 20;

// free(data), data = null, size = 0; capacity is left as it was.
void fl_default_free_pkt(FLPacket* pkt);

// Installs fl_default_free_pkt unless a release function is set already.
void fl_install_default_free_pkt();

// Releases the packet through FLPacket::free_pkt.
void fl_release_packet(FLPacket* pkt);
