// The transport's state machine on a real movie item (sample.mp4: 10 s at
// 25 fps) on the null sound device: the keys' rates in both directions, pause, a step while
// playing, the end of the movie and the loop.

#include "transport.h"

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>

#include "event_wait.h"
#include "playback_engine.h"
#include "qt_app_environment.h"
#include "reelview/player_item2.h"

ORX_QT_APP_ENVIRONMENT();

namespace {

using trackdesk::Transport;

constexpr int kDurationMs = 10000;
constexpr int kStartMs = 5000;
// 10 s at 25 fps is 250 frames of 40 ms, so the last one starts at 249 × 40 = 9960 ms and not at
// 10000.
constexpr int kLastFrameMs = 9960;

// Each test gets its own transport, opened on the movie, paused at 5000 ms and with that picture
// already delivered. The signals are written into plain members, so a test can check what a view
// would have been told beside what the transport itself answers.
class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto item = std::make_unique<orxa::PlayerItem2>();
        const QString movie = qEnvironmentVariable("ORX_MEDIA_DIR") + QStringLiteral("/sample.mp4");
        // A fatal failure here ends SetUp, and the test body is then not run on a transport
        // without a movie.
        ASSERT_TRUE(item->setMovie(movie, false, false));
        // The signals are connected before open and seek, so what those two report is recorded as
        // well.
        QObject::connect(&transport, &Transport::statusChanged,
                         [this](const QString& text) { status = text; });
        QObject::connect(&transport, &Transport::playbackStarted, [this] { ++started; });
        QObject::connect(&transport, &Transport::positionChanged, [this](int ms) { shown = ms; });
        transport.open(std::move(item), kDurationMs, trackdesk::movieGrid(25.0, 0.0), false);
        transport.seek(kStartMs);
        // The position changes at once but the picture arrives later. Waiting for it keeps a late
        // picture of the opening seek out of the tests' own checks.
        ASSERT_TRUE(waitFor([this] { return transport.pictureMs() == kStartMs; }));
    }

    Transport transport;
    QString status;
    int started = 0;
    // No position is negative, so -1 shows that positionChanged has not come yet, which 0 could
    // not.
    int shown = -1;
};

TEST_F(TransportTest, OpensAtTheFrameSoughtWithTheViewsTold) {
    EXPECT_EQ(transport.positionMs(), kStartMs);
    EXPECT_EQ(transport.shownMs(), kStartMs);
    EXPECT_EQ(shown, kStartMs);
    EXPECT_EQ(transport.lastFrameMs(), kLastFrameMs);
    EXPECT_FALSE(transport.playing());
    EXPECT_EQ(transport.shuttleSpeed(), 0);
}

// Keys: P play/pause toggle, K pause, L forward shuttle, J backward shuttle,
// S one frame step forward.
struct KeysCase {
    const char* name;
    const char* keys;
    int shuttleSpeed;    // +n forward, -n backward, 0 paused
    const char* status;  // how the last status text starts
};

class TransportKeysTest : public TransportTest, public ::testing::WithParamInterface<KeysCase> {
protected:
    // FAIL returns from the function it stands in, so press has to return void. The transport's
    // calls return void too, which is why they can be returned directly.
    void press(char key) {
        switch (key) {
            case 'P':
                return transport.togglePlay();
            case 'K':
                return transport.pause();
            case 'L':
                return transport.shuttleForward();
            case 'J':
                return transport.shuttleBackward();
            case 'S':
                return transport.step(1);
            default:
                FAIL() << "unknown key " << key;
        }
    }
};

// Runs the keys in order on one transport and checks only where they end. For "LLJ" the speed goes
// 1, 2, then -1: the other direction starts at its own first speed and does not count down from 2.
TEST_P(TransportKeysTest, EndsAtTheRateAndStatusOfItsKeys) {
    for (const char* k = GetParam().keys; *k; ++k) {
        press(*k);
        // Events queued by one key are handled before the next key, as they would be between real
        // key presses.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(transport.shuttleSpeed(), GetParam().shuttleSpeed);
    // Playing means forward only. A backward shuttle reports reversing and not playing, and at
    // speed 0 both are false.
    EXPECT_EQ(transport.playing(), GetParam().shuttleSpeed > 0);
    EXPECT_EQ(transport.reversing(), GetParam().shuttleSpeed < 0);
    // The backward shuttle's status follows its pictures: only its start is fixed.
    EXPECT_TRUE(status.startsWith(QString::fromUtf8(GetParam().status))) << status.toStdString();
}

// The speeds double from 1 to 2 to 4 and stay there in both directions. The name of each case
// becomes part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Keys, TransportKeysTest,
    ::testing::Values(KeysCase{"Play", "P", 1, "Playing"}, KeysCase{"PlayPause", "PP", 0, "Paused"},
                      KeysCase{"PlayK", "PK", 0, "Paused"},
                      KeysCase{"ForwardTwice", "LL", 2, "Playing 2×"},
                      KeysCase{"ForwardThrice", "LLL", 4, "Playing 4×"},
                      KeysCase{"ForwardStaysAtMost4", "LLLLL", 4, "Playing 4×"},
                      KeysCase{"Backward", "J", -1, "Playing backward"},
                      KeysCase{"BackwardTwice", "JJ", -2, "Playing backward"},
                      KeysCase{"BackwardStaysAtMost4", "JJJJ", -4, "Playing backward"},
                      KeysCase{"BackwardTurnsForwardOff", "LLJ", -1, "Playing backward"},
                      KeysCase{"ForwardTurnsBackwardOff", "JJL", 1, "Playing"},
                      KeysCase{"PauseStopsBackward", "JK", 0, "Paused"},
                      KeysCase{"StepWhilePlayingPauses", "PS", 0, "Paused"},
                      KeysCase{"StepWhileBackwardPauses", "JS", 0, "Paused"}),
    [](const ::testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

TEST_F(TransportTest, AStepWhilePlayingMovesOneFrameFromWherePlaybackStopped) {
    transport.play();
    // Three delivered frames make sure that playback has left the start before the step comes.
    ASSERT_TRUE(waitFor([this] { return transport.engine()->framesDelivered() >= 3; }));
    transport.step(1);
    EXPECT_FALSE(transport.playing());
    const int at = transport.positionMs();
    // A step counted from the old start would give exactly 5040 ms, so the position has to be
    // beyond that.
    EXPECT_GT(at, kStartMs + 40);
    // Turning the time into a frame index and back changes nothing only if it is the start of a
    // frame.
    EXPECT_EQ(at, transport.grid().frameTime(transport.grid().frameIndex(at)));
    EXPECT_EQ(transport.shownMs(), transport.positionMs());
    ASSERT_TRUE(waitFor([this] { return transport.pictureMs() == transport.positionMs(); }));
}

TEST_F(TransportTest, TheEndOfTheMovieStopsOnTheLastFrame) {
    // From 9800 ms only the frames at 9800, 9840, 9880, 9920 and 9960 are left, so the end comes
    // after about 0.2 s.
    transport.seek(9800);
    transport.play();
    ASSERT_TRUE(waitFor([this] { return status == "End of the movie"; }));
    EXPECT_FALSE(transport.playing());
    EXPECT_EQ(transport.positionMs(), kLastFrameMs);
    EXPECT_EQ(shown, kLastFrameMs);
    // Counted before the second play below, which would add a start of its own.
    EXPECT_EQ(started, 1);
    // Play at the end starts again from the first frame.
    transport.play();
    EXPECT_TRUE(transport.playing());
    EXPECT_EQ(transport.positionMs(), 0);
}

TEST_F(TransportTest, LoopPlaysOnPastTheEnd) {
    transport.setLoop(true);
    transport.seek(9800);
    transport.play();
    // The clock runs on into the next lap, without an end.
    // 5 frames to the end, then the first ones of the next lap.
    ASSERT_TRUE(waitFor([this] { return transport.engine()->framesDelivered() >= 10; }));
    // At least ten frames were delivered and only five were left in this lap, so the frame shown
    // must come from the next one, with a time that began again at 0.
    EXPECT_LT(transport.engine()->shownFrameMs(), 9800);
    EXPECT_TRUE(transport.playing());
    EXPECT_NE(status, "End of the movie");
}

TEST_F(TransportTest, TheHandOnTheTimelinePausesPlaybackAndResumesItOnRelease) {
    transport.play();
    transport.timelinePressed(2000);
    EXPECT_FALSE(transport.playing());
    EXPECT_EQ(transport.positionMs(), 2000);
    transport.timelineDragged(3000);
    EXPECT_EQ(transport.positionMs(), 3000);
    // Taken while the hand still holds the timeline, since the release starts playback and its
    // status would hide a "Paused" from the press.
    const QString before = status;
    transport.timelineReleased(4000);
    EXPECT_TRUE(transport.playing());
    EXPECT_EQ(transport.positionMs(), 4000);
    // One start is from play, the other from the release.
    EXPECT_EQ(started, 2);
    // The hand's pause said nothing of its own.
    EXPECT_EQ(before, "Playing");
}

// Playback was not running at the press, so the release must not start it. The wait asks for the
// time and the exact flag together, as the right time alone does not prove the exact picture.
TEST_F(TransportTest, ReleasingWhenPausedShowsTheExactFrame) {
    transport.timelinePressed(2000);
    transport.timelineReleased(7000);
    EXPECT_FALSE(transport.playing());
    ASSERT_TRUE(
        waitFor([this] { return transport.pictureMs() == 7000 && transport.pictureExact(); }));
}

}  // namespace
