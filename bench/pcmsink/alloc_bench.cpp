// Steady-state playback allocates no data buffers: after a warm-up, writes of
// a fixed size make no allocation of buffer size (only the queue's small
// per-packet nodes). Plays on ALSA's null PCM, paced at real time by the
// device layer; a fast format keeps the run short.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "counting_malloc.h"
#include "pcmsink/audio_player.h"

int main() {
    setenv("ORX_WAVEOUT_DEVICE", "null", 1);
    constexpr int kChannels = 8, kRate = 192000, kBytes = 4;  // 6.1 MB/s
    constexpr int kPacket = 10240;  // not a multiple of the 4096-byte block
    constexpr int kWarmup = 200, kMeasured = 1000;
    constexpr size_t kBufferThreshold = 1024;

    orxa::AudioPlayer player;
    if (!player.play(kChannels, kRate, kBytes)) {
        fprintf(stderr, "alloc_bench: cannot open the null device\n");
        return 1;
    }
    std::vector<char> packet(kPacket, 1);
    for (int i = 0; i < kWarmup; ++i) player.write_pcm(packet.data(), kPacket, true);

    const auto begin = std::chrono::steady_clock::now();
    alloc_count::start(kBufferThreshold, kPacket);
    int written = 0;
    for (int i = 0; i < kMeasured; ++i) written += player.write_pcm(packet.data(), kPacket, true);
    const alloc_count::Counts counts = alloc_count::stop();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    player.stop();

    printf("steady-state allocations over %d writes of %d bytes (%.1f s):\n", written, kPacket,
           seconds);
    printf("  packet-sized buffers (exactly %d bytes): %ld\n", kPacket, counts.exact_size);
    printf("  any allocation >= %zu bytes:            %ld\n", kBufferThreshold,
           counts.at_least_threshold);
    printf("  all allocations:                        %ld (%.2f per write)\n", counts.total,
           written ? double(counts.total) / written : 0.0);
    const bool ok = counts.exact_size == 0 && counts.at_least_threshold == 0;
    printf("  result: %s\n", ok ? "PASS (no data buffers allocated)" : "FAIL");
    return ok ? 0 : 1;
}
