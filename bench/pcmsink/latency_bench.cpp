// The latency bound: with blocking writes, the bytes between write_pcm and
// the device never exceed 3 packets + the pending rest + 5 device blocks.
//
// After every accepted write the writer notes how many bytes it has written
// and how many blocks the virtual device has started to play; afterwards the
// device's record turns block counts into PCM bytes played (silence blocks
// carry none; the PCM written is never zero).
#include <winport/virtual_wave.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "pcmsink/audio_player.h"

namespace vw = winport::virtual_wave;

namespace {

constexpr int kBlock = 4096, kBlocks = 5, kQueued = 3;

struct Sample {
    long written;
    size_t blocks_played;
};

long measure(int packet, double seconds) {
    vw::reset();
    vw::setSpeed(4.0);
    orxa::AudioPlayer player;
    if (!player.play(2, 44100, 2)) return -1;
    std::vector<char> data(packet, 7);
    std::vector<Sample> samples;
    long written = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!player.write_pcm(data.data(), packet, true)) break;
        written += packet;
        samples.push_back({written, vw::blockCount()});
    }
    player.stop();

    // PCM bytes played after each number of blocks.
    const auto record = vw::blocks();
    std::vector<long> played(record.size() + 1, 0);
    for (size_t i = 0; i < record.size(); ++i) {
        const auto& bytes = record[i].bytes;
        const bool silence =
            std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
        played[i + 1] = played[i] + (silence ? 0 : long(bytes.size()));
    }
    long worst = 0;
    for (const Sample& s : samples) worst = std::max(worst, s.written - played[s.blocks_played]);
    return worst;
}

}  // namespace

int main() {
    vw::enable(true);
    bool ok = true;
    printf("latency bound, 44100 Hz stereo 16-bit, virtual device at 4x real time:\n");
    printf("  %8s %14s %14s\n", "packet", "max measured", "bound");
    for (int packet : {1000, 4096, 10000, 20000}) {
        const long bound = long(kQueued) * packet + std::max(0, packet - kBlock) + kBlocks * kBlock;
        const long worst = measure(packet, 1.5);
        const bool within = worst >= 0 && worst <= bound;
        ok &= within;
        printf("  %8d %14ld %14ld  %s\n", packet, worst, bound, within ? "ok" : "EXCEEDED");
    }
    vw::reset();
    printf("  result: %s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
