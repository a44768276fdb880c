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
