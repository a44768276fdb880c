// The exported orxa::AudioPlayer on the virtual device: the calling order,
// refused formats, the device fallback and release of a waiting writer from
// another thread, and the diagnostic lines that a host's sink takes in.
#include "pcmsink/audio_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pcm_test_support.h"
#include "pcmsink/diagnostics.h"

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

// The silence the player adds while nothing is queued is heard, but it is
// none of the caller's bytes: a clock that maps the caller's bytes to what
// they carry would run ahead by every added block.
TEST_F(AudioPlayerTest, PlayedWrittenBytesLeaveOutTheSilenceThePlayerAdds) {
    constexpr int64_t kBlock = 4096;
    constexpr int kWritten = 10000;
    AudioPlayer player;
    ASSERT_TRUE(player.play(2, 44100, 2));
    ASSERT_TRUE(wait_until([&] { return player.played_bytes() >= 4 * kBlock; }));
    EXPECT_EQ(player.played_written_bytes(), 0);
    const auto data = pattern(kWritten, 3);
    ASSERT_TRUE(player.write_pcm(data.data(), kWritten, false));
    ASSERT_TRUE(wait_until([&] { return player.played_written_bytes() == kWritten; }));
    // More silence follows; the caller's count stays.
    const int64_t played = player.played_bytes();
    ASSERT_TRUE(wait_until([&] { return player.played_bytes() >= played + 4 * kBlock; }));
    EXPECT_EQ(player.played_written_bytes(), kWritten);
    player.stop();
    EXPECT_EQ(player.played_written_bytes(), 0);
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

// A host's sink: every line it receives, with its kind.
class DiagnosticSinkTest : public VirtualDeviceTest {
protected:
    using Line = std::pair<orxa::DiagnosticKind, std::string>;

    void SetUp() override {
        VirtualDeviceTest::SetUp();
        orxa::setDiagnosticSink(&DiagnosticSinkTest::receive, this);
    }
    void TearDown() override {
        orxa::setDiagnosticSink(nullptr, nullptr);
        VirtualDeviceTest::TearDown();
    }

    std::vector<Line> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // What a play() that finds no device writes on the terminal.
    struct Terminal {
        std::string out, err;
    };
    Terminal playWithoutADevice() {
        vw::failNextOpen(0);
        vw::failNextOpen(WAVE_MAPPER);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        AudioPlayer player;
        EXPECT_FALSE(player.play(2, 44100, 2));
        Terminal t;
        t.out = testing::internal::GetCapturedStdout();
        t.err = testing::internal::GetCapturedStderr();
        return t;
    }
    bool received(orxa::DiagnosticKind kind, const std::string& start) {
        for (const Line& line : lines())
            if (line.first == kind && line.second.compare(0, start.size(), start) == 0) return true;
        return false;
    }

private:
    static void receive(orxa::DiagnosticKind kind, const char* line, void* opaque) {
        auto* self = static_cast<DiagnosticSinkTest*>(opaque);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.emplace_back(kind, line);
    }

    std::mutex mutex_;
    std::vector<Line> lines_;
};

TEST_F(DiagnosticSinkTest, ThePlaybacksLinesReachTheSinkAndNotTheTerminal) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        AudioPlayer player;
        ASSERT_TRUE(player.play(2, 44100, 2));
        const auto data = pattern(2000, 5);
        ASSERT_TRUE(player.write_pcm(data.data(), 2000, true));
        player.stop();
    }
    // The close note comes from the device's own thread.
    EXPECT_TRUE(wait_until(
        [&] { return received(orxa::DiagnosticKind::Event, "[waveout] closed, inst="); }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(received(orxa::DiagnosticKind::Event, "[waveout] opened\n"));
    EXPECT_TRUE(received(orxa::DiagnosticKind::Event, "[audio wav] filldata thread stopped\n"));
    for (const Line& line : lines()) {
        EXPECT_EQ(line.first, orxa::DiagnosticKind::Event) << line.second;
        EXPECT_EQ(line.second.back(), '\n') << line.second;
    }
}

TEST_F(DiagnosticSinkTest, AFailedOpenIsAFailureInTheSink) {
    const Terminal terminal = playWithoutADevice();
    EXPECT_EQ(terminal.out, "");
    EXPECT_EQ(terminal.err, "");
    const std::vector<Line> got = lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], Line(orxa::DiagnosticKind::Failure, "CWaveOut::Open - Failed !\n"));
    EXPECT_EQ(got[1].first, orxa::DiagnosticKind::Failure);
    EXPECT_EQ(got[1].second.rfind("CWaveOut::Open - Failed, err=", 0), 0u) << got[1].second;
}

TEST_F(DiagnosticSinkTest, WithoutASinkTheLinesGoToTheTerminalAgain) {
    orxa::setDiagnosticSink(nullptr, nullptr);
    const Terminal terminal = playWithoutADevice();
    EXPECT_EQ(terminal.out, "CWaveOut::Open - Failed !\n");
    EXPECT_NE(terminal.err.find("CWaveOut::Open - Failed, err="), std::string::npos);
    EXPECT_TRUE(lines().empty());
}

}  // namespace
