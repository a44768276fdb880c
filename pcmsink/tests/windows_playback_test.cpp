// pcmsink on the system's own waveform-audio API (WinMM), run under Wine by
// make test-windows. The test's HOME holds an ~/.asoundrc that makes ALSA's
// default PCM a file, so what the device played can be read back from
// ORX_PLAYED_FILE once the device is closed.
//
// Wine plays faster than real time and may fill an underrun with silence, so
// the checks are on order and completeness of the audible bytes, never on
// timing: pattern bytes are never zero, and every zero is taken as silence.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pcm_pattern.h"
#include "pcmsink/audio_player.h"
#include "winport/api.h"

namespace {

using namespace pcmtest;

constexpr int kChannels = 2;
constexpr int kRate = 44100;
constexpr int kBytesPerSample = 2;

// What the device played, without the silence around and between the sound.
std::vector<char> played_sound() {
    const char* path = std::getenv("ORX_PLAYED_FILE");
    if (!path) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<char> sound;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        if (*it != 0) sound.push_back(*it);
    return sound;
}

// The bytes of packets of these sizes, one pattern per packet, in order.
std::vector<char> stream_of(const std::vector<int>& sizes,
                            std::vector<std::vector<char>>* packets) {
    std::vector<char> all;
    unsigned seed = 1;
    for (int len : sizes) {
        packets->push_back(pattern(len, seed++));
        all.insert(all.end(), packets->back().begin(), packets->back().end());
    }
    return all;
}

class WindowsPlaybackTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("ORX_PLAYED_FILE"), nullptr)
            << "run through ctest: the driver names the file the device records to";
    }
};

// Packet sizes that are whole frames: more than one block, short blocks, one
// exact block, many small packets.
const std::vector<int> kPacketSizes = {10000, 1000, 4096, 2500 * 4, 8, 12, 16, 3 * 4096 + 4};

TEST_F(WindowsPlaybackTest, PlayerPlaysEveryWrittenByteInOrder) {
    std::vector<std::vector<char>> packets;
    const std::vector<char> expected = stream_of(kPacketSizes, &packets);
    {
        orxa::AudioPlayer player;
        ASSERT_TRUE(player.play(kChannels, kRate, kBytesPerSample));
        for (const auto& packet : packets)
            ASSERT_TRUE(player.write_pcm(packet.data(), int(packet.size()), true));
        ASSERT_TRUE(wait_until([&] { return player.cached_bytes() == 0; }));
        player.stop();  // what the device holds plays out before it closes
    }
    const std::vector<char> sound = played_sound();
    ASSERT_EQ(sound.size(), expected.size());
    EXPECT_TRUE(sound == expected) << "the played bytes are not the written ones in order";
}

// played_bytes() is the device's own position (waveOutGetPosition): it never
// goes back, passes everything written, and is 0 again after stop().
TEST_F(WindowsPlaybackTest, PlayedBytesFollowTheDevicePosition) {
    constexpr int kBytes = 64 * 1024;
    orxa::AudioPlayer player;
    ASSERT_TRUE(player.play(kChannels, kRate, kBytesPerSample));
    const std::vector<char> sound = pattern(kBytes, 7);
    ASSERT_TRUE(player.write_pcm(sound.data(), kBytes, true));

    int64_t last = 0;
    bool went_back = false;
    const bool passed = wait_until([&] {
        const int64_t now = player.played_bytes();
        went_back = went_back || now < last;
        last = now;
        return now >= kBytes;
    });
    EXPECT_TRUE(passed) << "the position stayed at " << last;
    EXPECT_FALSE(went_back);
    player.stop();
    EXPECT_EQ(player.played_bytes(), 0);
}

// The device wrapper opens device 0 and falls back to the mapper: both
// must deliver a stream of blocks unchanged, in the order written.
class DeviceIdTest : public WindowsPlaybackTest, public testing::WithParamInterface<UINT> {};

TEST_P(DeviceIdTest, BlocksArriveCompleteAndInOrder) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kChannels;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = kBytesPerSample * 8;
    format.nBlockAlign = kChannels * kBytesPerSample;
    format.nAvgBytesPerSec = format.nBlockAlign * kRate;

    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, GetParam(), &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<std::vector<char>> blocks;
    const std::vector<char> expected = stream_of({4096, 4096, 1808, 1000, 4096}, &blocks);
    std::vector<WAVEHDR> headers(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        headers[i].lpData = blocks[i].data();
        headers[i].dwBufferLength = DWORD(blocks[i].size());
        ASSERT_EQ(waveOutPrepareHeader(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    const bool all_done = wait_until([&] {
        for (const WAVEHDR& h : headers)
            if (!(h.dwFlags & WHDR_DONE)) return false;
        return true;
    });
    if (!all_done) waveOutReset(device);
    for (WAVEHDR& h : headers) waveOutUnprepareHeader(device, &h, sizeof(WAVEHDR));
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    ASSERT_TRUE(all_done) << "the device did not finish the blocks";

    const std::vector<char> sound = played_sound();
    ASSERT_EQ(sound.size(), expected.size());
    EXPECT_TRUE(sound == expected) << "the played bytes are not the written ones in order";
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceIdTest, testing::Values(UINT(0), UINT(WAVE_MAPPER)),
                         [](const testing::TestParamInfo<UINT>& info) {
                             return info.param == WAVE_MAPPER ? std::string("Mapper")
                                                              : std::string("Device0");
                         });

// stop() from another thread releases a write that waits for room; what was
// played is the start of what was accepted, in order.
TEST_F(WindowsPlaybackTest, StopFromAnotherThreadReleasesAWaitingWriter) {
    constexpr int kPacket = 16384;
    orxa::AudioPlayer player;
    ASSERT_TRUE(player.play(kChannels, kRate, kBytesPerSample));

    std::atomic<int> accepted{0};
    std::thread stopper([&] {
        // A few writes in, the writer waits for room most of the time.
        wait_until([&] { return accepted.load() >= 8; });
        player.stop();
    });
    std::vector<char> written;
    bool refused = false;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (unsigned seed = 1; std::chrono::steady_clock::now() < deadline; ++seed) {
        const std::vector<char> packet = pattern(kPacket, seed);
        if (!player.write_pcm(packet.data(), kPacket, true)) {
            refused = true;
            break;
        }
        written.insert(written.end(), packet.begin(), packet.end());
        ++accepted;
    }
    stopper.join();
    ASSERT_TRUE(refused) << "no write was refused after stop()";
    EXPECT_FALSE(player.write_pcm(written.data(), 4, true)) << "writes after stop() are refused";

    const std::vector<char> sound = played_sound();
    ASSERT_LE(sound.size(), written.size());
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), written.begin()))
        << "the played bytes are not the start of the written ones";
}

}  // namespace
