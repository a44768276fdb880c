// The real OrxAVEdit driven through its command console with real input
// events: clicks and drags on the timeline, keys, the sound controls kept
// between runs.

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <ostream>
#include <vector>

#include "app_session.h"

namespace {

// Each test starts its own AppSession, opens a movie, sends console commands and compares the
// strings of trackdesk.state with what the movie's frame rate and length predict. The open helpers
// succeed only once the state says loaded, so the commands after them act on an open movie; the
// test of keys pressed during opening avoids them because it needs the movie still closed. Changes
// that take time, such as playback moving on, are awaited with waitForState, while the result of a
// click or a release is read straight after the command. The parameterised tests draw their
// movies, keys and expected values from tables.
constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;

// A key that is absent or not a whole number reads as 0, the same as a real 0.
int num(const State& s, const char* key) { return s.value(QLatin1String(key)).toInt(); }

// False means either that the program did not start or that the movie was not loaded in time, so
// callers assert on it before they send anything else.
bool openMovie(AppSession& app, const QString& name) {
    if (!app.started()) return false;
    app.command(QStringLiteral("loadProject ") + mediaFile(name));
    return app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return st.value("loaded") == "1"; }, kDeadlineMs);
}

bool openSample(AppSession& app) { return openMovie(app, QStringLiteral("sample.mp4")); }

TEST(TimelineE2eTest, AClickAtThreeQuartersLandsWithinOneFrameOfThreeQuarters) {
    AppSession app;
    ASSERT_TRUE(openSample(app));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.timeline click 0.75")).value(0), "1");
    const State s = app.state(QStringLiteral("trackdesk.state"));
    const double target = 0.75 * num(s, "duration");
    // One frame of tolerance on either side, as the target need not fall on a frame: with a
    // duration of 10000 ms and an interval of 40 ms, 7460 to 7540 passes.
    EXPECT_LE(std::abs(num(s, "position") - target), num(s, "interval"));
    EXPECT_LE(std::abs(num(s, "shown") - target), num(s, "interval"));
    EXPECT_EQ(s.value("playing"), "0");
}

TEST(TimelineE2eTest, ADragStartedWhilePlayingLeavesTheMoviePlaying) {
    AppSession app;
    ASSERT_TRUE(openSample(app));
    app.command(QStringLiteral("trackdesk.play"));
    // Playback must be seen moving before the press; otherwise the drag could begin on a movie
    // that is not yet playing and the test would prove nothing about resuming.
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return num(st, "position") >= 300; }, kDeadlineMs));
    app.command(QStringLiteral("trackdesk.timeline press 0.2"));
    // The moves run from 0.25 to 0.6, so the last one already stands where the handle is let go.
    for (int i = 1; i <= 8; ++i)
        app.command(QStringLiteral("trackdesk.timeline move %1").arg(0.2 + 0.05 * i));
    State s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("playing"), "0") << "the hand holds the handle";
    app.command(QStringLiteral("trackdesk.timeline release 0.6"));
    s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("playing"), "1");
    // Only a lower bound, since the movie runs on after the release. 0.6 of about 10 s is 6000 ms,
    // less one frame for landing on a frame's start.
    EXPECT_GE(num(s, "position"), 6000 - num(s, "interval"));
    // The playing flag alone could be set on a picture that stands still; reaching 6500 ms shows
    // that time really advances.
    EXPECT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return num(st, "position") >= 6500; }, kDeadlineMs));
}

TEST(TimelineE2eTest, TimeShowsAsTimecodeAndTheInfoLineNamesTheCoding) {
    AppSession app;
    ASSERT_TRUE(openSample(app));
    app.command(QStringLiteral("trackdesk.seek 4321"));
    State s = app.state(QStringLiteral("trackdesk.state"));
    // At 25 frames a second a frame lasts 40 ms, so 4321 ms lies in frame 108, which is 4 s and 8
    // frames. The last digit of the total is left open.
    EXPECT_TRUE(s.value("time").startsWith(QStringLiteral("00:00:04:08 / 00:00:10:0")))
        << s.value("time").toStdString();
    EXPECT_TRUE(s.value("info").contains(QStringLiteral("h264 yuv420p · aac 48 kHz stereo")))
        << s.value("info").toStdString();
    // The click turns the same position into a frame count: 4 * 25 + 8 = 108. The total is again
    // matched by its leading digits alone.
    app.command(QStringLiteral("trackdesk.clickTime"));
    s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_TRUE(s.value("time").startsWith(QStringLiteral("108 / 25")))
        << s.value("time").toStdString();
}

TEST(TimelineE2eTest, VolumeAndMuteAreKeptBetweenRuns) {
    QString written;
    {
        AppSession app;
        ASSERT_TRUE(openSample(app));
        for (const char* key : {"Down", "Down", "Down", "M"})
            app.command(QStringLiteral("trackdesk.key ") + key);
        const State s = app.state(QStringLiteral("trackdesk.state"));
        EXPECT_EQ(num(s, "volume"), 85);
        EXPECT_EQ(s.value("muted"), "1");
        ASSERT_EQ(app.quit(), 0);
        // Read after quit, so that what was saved on the way out is included, and inside the
        // block, while the session that owns the path still exists.
        QFile settings(app.path(QStringLiteral("config/settings.ini")));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        written = QString::fromUtf8(settings.readAll());
    }
    EXPECT_TRUE(written.contains(QStringLiteral("trackdesk.volume=85"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("trackdesk.muted=1"))) << written.toStdString();

    // This session is not pointed at the first one's file; it is given the two lines just found
    // there. Saving and loading are thus checked separately, joined by the same text, which must
    // stay identical in both places.
    AppSession next(QString(),
                    {QStringLiteral("trackdesk.volume=85"), QStringLiteral("trackdesk.muted=1")});
    ASSERT_TRUE(openSample(next));
    const State s = next.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(num(s, "volume"), 85);
    EXPECT_EQ(s.value("muted"), "1");
}

// Movies whose picture starts after the movie itself (the sound leads): frame
// steps count from the picture's own start, so each step shows the next frame
// and the time display names that frame.
struct LatePicture {
    const char* file;
    double fps;
    // May be a fraction of a millisecond; frameMs rounds only after adding the frame's offset, so
    // the error does not grow with the frame number.
    double firstFrameMs;   // after the movie's start
    const char* duration;  // as the time display writes it
};
void PrintTo(const LatePicture& c, std::ostream* os) { *os << c.file; }

class LatePictureTest : public ::testing::TestWithParam<LatePicture> {};

TEST_P(LatePictureTest, EachStepShowsTheNextFrameAndTheDisplayNamesIt) {
    const LatePicture& c = GetParam();
    // Frame k's first whole millisecond: how the item reports the picture it shows.
    const auto frameMs = [&c](int k) {
        // For the 30000/1001 movie, frame 1 is at 5.333 + 33.367 = 38.7 ms and reads as 39. The
        // 1e-6 keeps floating-point noise from lifting an exact value: 14 + 40 must stay 54, not
        // become 55.
        return static_cast<int>(std::ceil(c.firstFrameMs + k * 1000.0 / c.fps - 1e-6));
    };
    AppSession app;
    ASSERT_TRUE(openMovie(app, QString::fromLatin1(c.file)));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.key Home")).value(0), "1");
    // Twelve steps on, four back; all inside the first second, so the
    // timecode's frame field is the frame number.
    int frame = 0;
    // Presses 0 to 11 take the frame from 1 to 12, presses 12 to 15 bring it back from 11 to 8.
    for (int press = 0; press < 16; ++press) {
        const bool back = press >= 12;
        frame += back ? -1 : 1;
        ASSERT_EQ(app.command(back ? QStringLiteral("trackdesk.key Left")
                                   : QStringLiteral("trackdesk.key Right"))
                      .value(0),
                  "1");
        State s;
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [&](const State& st) {
                // Copied on each poll, so the checks below use the state that matched and a
                // timeout reports the last one seen.
                s = st;
                return st.value("pictureExact") == "1" && num(st, "picture") == frameMs(frame);
            },
            kDeadlineMs))
            << "frame " << frame << ": picture " << num(s, "picture") << " ms, expected "
            << frameMs(frame);
        EXPECT_EQ(num(s, "position"), frameMs(frame)) << "frame " << frame;
        EXPECT_TRUE(s.value("time").endsWith(QStringLiteral(" / ") + QLatin1String(c.duration)))
            << s.value("time").toStdString();
        EXPECT_TRUE(s.value("time").startsWith(
            QStringLiteral("00:00:00:%1").arg(frame, 2, 10, QLatin1Char('0'))))
            << "frame " << frame << ": " << s.value("time").toStdString();
    }
}

// The transport stream's picture starts 480 ticks of 90 kHz after its sound.
INSTANTIATE_TEST_SUITE_P(Movies, LatePictureTest,
                         ::testing::Values(LatePicture{"h264_opengop.ts", 30000.0 / 1001, 16.0 / 3,
                                                       "00:00:05:00"},
                                           LatePicture{"vp9.webm", 25.0, 14.0, "00:00:03:00"},
                                           LatePicture{"two_audio.mkv", 25.0, 21.0, "00:00:03:00"},
                                           // The container says 0; the decoder's first picture,
                                           // with its B-frame delay, is at 40 ms.
                                           LatePicture{"mpeg4.avi", 25.0, 40.0, "00:00:03:00"}));

// Playing to the end and the End key reach the same last frame, and the time
// names it alike.
class EndTimeTest : public ::testing::TestWithParam<const char*> {};

// Drops the total after the slash, leaving just the current time to compare.
QString shownTime(const State& s) { return s.value("time").section(QStringLiteral(" / "), 0, 0); }

TEST_P(EndTimeTest, PlayingToTheEndReadsAsTheEndKeyDoes) {
    AppSession app;
    ASSERT_TRUE(openMovie(app, QString::fromLatin1(GetParam())));
    const int duration = num(app.state(QStringLiteral("trackdesk.state")), "duration");
    app.command(QStringLiteral("trackdesk.seek %1").arg(duration - 500));
    app.command(QStringLiteral("trackdesk.play"));
    State played;
    // Playing must be seen first: the wait for "0" below would otherwise be met by the state
    // before playback began.
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return st.value("playing") == "1"; }, kDeadlineMs));
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return st.value("playing") == "0"; }, kDeadlineMs, &played));
    // Home moves away from the end, so that End has to find the last frame itself instead of
    // staying where playback stopped.
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.key Home")).value(0), "1");
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.key End")).value(0), "1");
    const State ended = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(shownTime(played).toStdString(), shownTime(ended).toStdString());
    EXPECT_EQ(num(played, "position"), num(ended, "position"));
    EXPECT_EQ(played.value("slider"), ended.value("slider"));
}

INSTANTIATE_TEST_SUITE_P(
    Movies, EndTimeTest, ::testing::Values("tone_bursts.mp4", "h264_bframes.mp4"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        // Test names may not contain a dot, so "tone_bursts.mp4" becomes "tonebursts".
        return QString::fromLatin1(info.param).section('.', 0, 0).remove('_').toStdString();
    });

// Keys pressed while a movie opens are run once it is open, in their order,
// and take the place of autoplay.
struct KeysWhileOpening {
    const char* name;
    std::vector<const char*> keys;
    int frame;  // where the picture ends up; -1: the last frame
    bool playing;
};

void PrintTo(const KeysWhileOpening& c, std::ostream* os) { *os << c.name; }

class KeysWhileOpeningTest : public ::testing::TestWithParam<KeysWhileOpening> {};

TEST_P(KeysWhileOpeningTest, RunOnceTheMovieIsOpen) {
    const KeysWhileOpening& c = GetParam();
    // Autoplay is on so that the rows expecting a still picture show the keys overriding it.
    AppSession app(QString(), {QStringLiteral("trackdesk.autoplay=1")});
    ASSERT_TRUE(app.started());
    app.command(QStringLiteral("loadProject ") + mediaFile(QStringLiteral("longgop_1080p.mp4")));
    for (const char* key : c.keys)
        ASSERT_EQ(app.command(QStringLiteral("trackdesk.key ") + key).value(0), "1");
    // Guards the premise: had the movie opened before the last key, the keys would have run
    // directly and the test would pass without testing the queue.
    ASSERT_EQ(app.state(QStringLiteral("trackdesk.state")).value("loaded"), "0")
        << "the keys came after the movie was open";
    State s;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return st.value("loaded") == "1"; }, kDeadlineMs, &s));
    const int interval = num(s, "interval");
    // The last frame starts one interval before the end. Other rows count from 0: three Right and
    // one Left give frame 2, so 2 * interval.
    const int last = num(s, "duration") - interval;
    const int expected = c.frame < 0 ? last : c.frame * interval;
    EXPECT_EQ(s.value("playing").toStdString(), c.playing ? "1" : "0");
    // Playing, the position may have moved on since.
    EXPECT_GE(num(s, "position"), expected - 1);
    // A paused picture may be off by 1 ms of rounding; a playing one may have run up to a second
    // past the expected frame before the state was read.
    EXPECT_LE(num(s, "position"), expected + (c.playing ? 1000 : 1));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysWhileOpeningTest,
    ::testing::Values(KeysWhileOpening{"End", {"End"}, -1, false},
                      KeysWhileOpening{"ThreeSteps", {"Right", "Right", "Right", "Left"}, 2, false},
                      KeysWhileOpening{"StepThenPlay", {"Right", "Space"}, 1, true}),
    [](const ::testing::TestParamInfo<KeysWhileOpening>& info) { return info.param.name; });

}  // namespace
