// The playback engine on a real movie item, with the sound sink on the null
// device (paced like a sound card) or on no device at all.

#include "playback_engine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "qt_app_environment.h"
#include "reelview/player_item2.h"

ORX_QT_APP_ENVIRONMENT();

namespace {

using trackdesk::PlaybackEngine;

constexpr int kDurationMs = 10000;  // sample.mp4
constexpr double kFps = 25.0;

class PlaybackEngineTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        setenv("ORX_WAVEOUT_DEVICE", GetParam(), 1);
        const QString movie = qEnvironmentVariable("ORX_MEDIA_DIR") + QStringLiteral("/sample.mp4");
        ASSERT_TRUE(item.setMovie(movie, false, false));
    }

    // Plays from fromMs and waits (with a deadline) for the end of the movie.
    bool playToTheEnd(PlaybackEngine& engine, int fromMs) {
        std::unique_lock<std::mutex> lock(mutex);
        ended = false;
        engine.start(fromMs, [this] {
            std::lock_guard<std::mutex> g(mutex);
            ended = true;
            endedCv.notify_all();
        });
        return endedCv.wait_for(lock, std::chrono::seconds(30), [this] { return ended; });
    }

    bool expectSilent() const { return std::string(GetParam()) != "null"; }

    orxa::PlayerItem2 item;
    std::mutex mutex;
    std::condition_variable endedCv;
    bool ended = false;
};

TEST_P(PlaybackEngineTest, PlaysToTheEndOnTheClockAndStops) {
    PlaybackEngine engine(&item, kDurationMs, trackdesk::FrameGrid{kFps});
    ASSERT_TRUE(playToTheEnd(engine, 9000));
    EXPECT_EQ(engine.silent(), expectSilent());
    EXPECT_TRUE(engine.running());
    EXPECT_EQ(engine.stop(), kDurationMs);
    EXPECT_FALSE(engine.running());

    // One second of a 25 fps movie: frames were handed over in order and the
    // last one belongs to the movie's last second.
    EXPECT_GT(engine.framesDelivered(), 0);
    EXPECT_LE(engine.framesDelivered(), 26);
    EXPECT_GE(engine.shownFrameMs(), 9000);
    EXPECT_LT(engine.shownFrameMs(), kDurationMs);
    EXPECT_EQ(engine.syncStats().frames, engine.framesDelivered());
    EXPECT_GE(engine.syncStats().meanLagMs, 0);
}

TEST_P(PlaybackEngineTest, StopsAtOnceAndStartsAgain) {
    PlaybackEngine engine(&item, kDurationMs, trackdesk::FrameGrid{kFps});
    engine.start(2000, nullptr);
    const int at = engine.stop();
    EXPECT_GE(at, 2000);
    EXPECT_LT(at, kDurationMs);
    EXPECT_EQ(engine.positionMs(), at);
    EXPECT_EQ(engine.stop(), at);  // a second stop changes nothing

    ASSERT_TRUE(playToTheEnd(engine, 9600));
    EXPECT_EQ(engine.stop(), kDurationMs);
}

TEST_P(PlaybackEngineTest, StartClampsIntoTheMovie) {
    PlaybackEngine engine(&item, kDurationMs, trackdesk::FrameGrid{kFps});
    ASSERT_TRUE(playToTheEnd(engine, kDurationMs + 5000));
    EXPECT_EQ(engine.stop(), kDurationMs);
    engine.start(-300, nullptr);
    EXPECT_GE(engine.positionMs(), 0);
    EXPECT_LT(engine.stop(), kDurationMs);
}

TEST_P(PlaybackEngineTest, LoopingGoesOnFromTheStartInsteadOfEnding) {
    PlaybackEngine engine(&item, kDurationMs, trackdesk::FrameGrid{kFps});
    engine.setLoop(true);
    engine.start(kDurationMs - 300, [this] {
        std::lock_guard<std::mutex> g(mutex);
        ended = true;
    });
    // Polled with a deadline: the position comes round to the movie's start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine.positionMs() > kDurationMs / 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int at = engine.positionMs();
    EXPECT_LT(at, kDurationMs / 2);
    EXPECT_TRUE(engine.running());
    EXPECT_GT(engine.framesDelivered(), 0);
    const int stoppedAt = engine.stop();
    EXPECT_GE(stoppedAt, at);
    EXPECT_LT(stoppedAt, kDurationMs / 2);
    std::lock_guard<std::mutex> g(mutex);
    EXPECT_FALSE(ended);
}

INSTANTIATE_TEST_SUITE_P(Devices, PlaybackEngineTest, ::testing::Values("null", "no_such_device"));

}  // namespace
