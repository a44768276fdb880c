// The exported orxa::AudioPlayer on the virtual device: the calling order,
// refused formats, the device fallback and release of a waiting writer from
// another thread.
#include "pcmsink/audio_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "pcm_test_support.h"

namespace {

using namespace pcmtest;
using orxa::AudioPlayer;

class AudioPlayerTest : public VirtualDeviceTest {
protected:
    // Writes blocking packets until a write fails; returns how many went in.
    std::future<int> start_writer(AudioPlayer& player) {
        return std::async(std::launch::async, [&player] {
            const auto data = pattern(1000, 1);
            int accepted = 0;
            while (player.write_pcm(data.data(), 1000, true)) ++accepted;
            return accepted;
        });
    }
};

TEST_F(AudioPlayerTest, CallsBeforePlayDoNothing) {
    AudioPlayer player;
    char byte = 1;
    EXPECT_FALSE(player.write_pcm(&byte, 1, true));
    EXPECT_FALSE(player.write_pcm(&byte, 1, false));
    EXPECT_EQ(player.cached_bytes(), 0);
    EXPECT_EQ(player.cached_millisec(), 0);
    EXPECT_EQ(player.wait_for_next(100), 0);
    EXPECT_EQ(player.played_bytes(), 0);
    player.set_silence(true);
    player.stop();
    EXPECT_EQ(vw::openCount(), 0u);
}

TEST_F(AudioPlayerTest, InvalidFormatIsRefused) {
    AudioPlayer player;
    EXPECT_FALSE(player.play(0, 44100, 2));
    EXPECT_FALSE(player.play(2, 44100, -1));
    EXPECT_EQ(vw::openCount(), 0u);
    char byte = 1;
    EXPECT_FALSE(player.write_pcm(&byte, 1, false));
}

TEST_F(AudioPlayerTest, PlaysThroughTheMapperWhenDeviceZeroFails) {
    vw::failNextOpen(0);
    AudioPlayer player;
    ASSERT_TRUE(player.play(2, 44100, 2));
    const auto data = pattern(2000, 3);
    ASSERT_TRUE(player.write_pcm(data.data(), 2000, true));
    ASSERT_TRUE(wait_until([&] { return player.cached_bytes() == 0; }));
    player.stop();
    auto sound = sound_blocks();
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0], as_bytes(data));
}

TEST_F(AudioPlayerTest, FailsWhenNoDeviceOpens) {
    vw::failNextOpen(0);
    vw::failNextOpen(WAVE_MAPPER);
    AudioPlayer player;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player.play(2, 44100, 2));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    char byte = 1;
    EXPECT_FALSE(player.write_pcm(&byte, 1, true));
}

TEST_F(AudioPlayerTest, StopFromAnotherThreadReleasesTheWriter) {
    AudioPlayer player;
    vw::hold(true);  // the queue fills up and the writer has to wait
    ASSERT_TRUE(player.play(2, 44100, 2));
    auto writer = start_writer(player);
    ASSERT_TRUE(wait_until([&] { return player.cached_bytes() >= 3 * 1020; }));

    auto stopper = std::async(std::launch::async, [&] { player.stop(); });
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_GE(writer.get(), 3);
    vw::hold(false);
    ASSERT_EQ(stopper.wait_for(kDeadline), std::future_status::ready);
    char byte = 1;
    EXPECT_FALSE(player.write_pcm(&byte, 1, true));
}

TEST_F(AudioPlayerTest, DestructionFromAnotherThreadReleasesTheWriter) {
    auto* player = new AudioPlayer();
    vw::hold(true);
    ASSERT_TRUE(player->play(2, 44100, 2));
    auto writer = start_writer(*player);
    ASSERT_TRUE(wait_until([&] { return player->cached_bytes() >= 3 * 1020; }));

    auto destroyer = std::async(std::launch::async, [player] { delete player; });
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_GE(writer.get(), 3);
    vw::hold(false);
    ASSERT_EQ(destroyer.wait_for(kDeadline), std::future_status::ready);
}

// The position is what the listener has heard: on a device with a 250 ms
// buffer it trails what the device has taken by that buffer, give or take
// the block being played; it counts from each play() and is 0 once stopped.
// Mono at 22050 Hz makes each block 93 ms long, so that what is queued
// outlasts the pauses of a busy machine (an empty device would rightly hold
// the position back).
TEST_F(AudioPlayerTest, PlayedBytesTrailsWhatTheDeviceTookByItsLatency) {
    constexpr int64_t kBytesPerSecond = 22050 * 2;
    constexpr int64_t kLatencyBytes = kBytesPerSecond / 4;
    constexpr int64_t kBlock = 4096;
    vw::setSpeed(1.0);
    vw::setLatency(250ms);
    AudioPlayer player;
    ASSERT_TRUE(player.play(1, 22050, 2));
    EXPECT_LT(player.played_bytes(), kLatencyBytes);
    std::atomic<bool> writing{true};
    auto writer = std::async(std::launch::async, [&] {
        const auto data = pattern(4096, 1);
        while (writing && player.write_pcm(data.data(), 4096, true)) {
        }
    });
    // Past the start, where the buffer is still filling.
    ASSERT_TRUE(wait_until([&] { return player.played_bytes() > kLatencyBytes; }));
    for (int sample = 0; sample < 10; ++sample) {
        const size_t taken_before = vw::byteCount();
        const int64_t played = player.played_bytes();
        const size_t taken_after = vw::byteCount();
        EXPECT_LE(int64_t(taken_before) - played, kLatencyBytes + kBlock) << sample;
        EXPECT_GE(int64_t(taken_after) - played, kLatencyBytes - kBlock) << sample;
        ASSERT_TRUE(wait_until([&] { return vw::byteCount() >= taken_after + 2 * kBlock; }));
    }
    writing = false;
    player.stop();
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(player.played_bytes(), 0);

    ASSERT_TRUE(player.play(1, 22050, 2));  // a new count
    EXPECT_LT(player.played_bytes(), kLatencyBytes);
}

TEST_F(AudioPlayerTest, DestroyingAPlayingPlayerPlaysOutTheDevice) {
    {
        AudioPlayer player;
        ASSERT_TRUE(player.play(2, 44100, 2));
        const auto data = pattern(4096, 5);
        ASSERT_TRUE(player.write_pcm(data.data(), 4096, true));
        ASSERT_TRUE(wait_until([&] { return player.cached_bytes() == 0; }));
    }
    auto sound = sound_blocks();
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0], as_bytes(pattern(4096, 5)));
}

}  // namespace
