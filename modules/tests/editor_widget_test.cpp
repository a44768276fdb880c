// The editor widget in a window of its own, driven like a person would: keys,
// the timeline and the wheel, the sound controls, the time display, thumbnail
// clicks, resizing.

#include "editor_widget.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMap>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <ostream>

#include "editor_probe.h"
#include "input_driver.h"
#include "preview_view.h"
#include "qt_app_environment.h"
#include "thumbnail_strip.h"
#include "time_display.h"
#include "timeline_slider.h"
#include "volume_control.h"

// Drives an EditorWidget in a real main window with synthetic keys, clicks and wheel turns, and
// checks the outcome through the key=value lines of EditorProbe. Two fixtures share one base,
// whose openSample() has to run first because the editor and probe pointers are null until then. A
// test sends an input and reads the result back through value(); where playback or pictures need
// time, it waits with a deadline while the event loop runs. The expected numbers rest on the
// sample movie: 25 fps, so 40 ms a frame, and 10 s long.
ORX_QT_APP_ENVIRONMENT();

namespace {

// An upper bound, not a delay: a wait ends as soon as its condition holds.
constexpr int kDeadlineMs = 20000;

// Does not derive from ::testing::Test, because TestWithParam already brings that base and a
// second one would make the parameterised fixture ambiguous.
class EditorWidgetTestBase {
protected:
    // A failed ASSERT leaves only this function, but as it runs inside SetUp() gtest then skips
    // the test body, so no test works on a half-opened editor.
    void openSample() {
        editor = new trackdesk::EditorWidget(window.statusBar());
        probe = new trackdesk::EditorProbe(editor);
        // The window takes ownership of the editor here and deletes it when the fixture is
        // destroyed.
        window.setCentralWidget(editor);
        window.resize(1000, 700);
        window.show();
        // Keys are sent to the window, and Qt's window shortcuts answer only while their window is
        // the active one.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        editor->loadMovie(qEnvironmentVariable("ORX_MEDIA_DIR") + QStringLiteral("/sample.mp4"));
        ASSERT_TRUE(waitFor([this] { return state().value("loaded") == "1"; }));
    }

    // Splits at the first '=' only, so a value may itself hold one: "a=b=c" gives key "a" and
    // value "b=c". If a key came twice, the later line would win.
    QMap<QString, QString> state() const {
        QMap<QString, QString> out;
        for (const QString& kv : probe->state())
            out.insert(kv.section('=', 0, 0), kv.section('=', 1));
        return out;
    }
    // A missing key or a value that is no whole number reads as 0, so take care with the key's
    // spelling when 0 is the expected result.
    int value(const char* key) const { return state().value(QLatin1String(key)).toInt(); }

    template <typename F>
    bool waitFor(F done) {
        return QTest::qWaitFor(done, kDeadlineMs);
    }

    QMainWindow window;
    trackdesk::EditorWidget* editor = nullptr;
    trackdesk::EditorProbe* probe = nullptr;
};

class EditorWidgetTest : public EditorWidgetTestBase, public ::testing::Test {
protected:
    void SetUp() override { openSample(); }
};

TEST_F(EditorWidgetTest, ArrowKeysStepFramesAndSpaceTogglesPlayback) {
    QTest::keyClick(&window, Qt::Key_Right);
    // No wait here: position and shown must both have changed by the time keyClick() returns.
    EXPECT_EQ(value("position"), 40);
    EXPECT_EQ(value("shown"), 40);
    QTest::keyClick(&window, Qt::Key_Right);
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(value("position"), 40);
    // From 40 ms the first Left reaches 0 and the second has to stay there.
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::keyClick(&window, Qt::Key_Left);  // not before the first frame
    EXPECT_EQ(value("position"), 0);

    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(value("playing"), 1);
    EXPECT_TRUE(waitFor([this] { return value("position") > 0; }));
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(value("playing"), 0);
}

TEST_F(EditorWidgetTest, ClickingAThumbnailSeeksToItsTime) {
    auto* strip = editor->findChild<trackdesk::ThumbnailStrip*>();
    ASSERT_NE(strip, nullptr);
    // The thumbnails arrive over time, so the count is awaited before any button is clicked.
    ASSERT_TRUE(waitFor([strip] { return strip->ready() == 10; }));
    const QList<QToolButton*> buttons = strip->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 10);
    // Thumbnails sit in the middle of ten equal spans of the 10 s movie.
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    // Index 2 covers 2000 to 3000 ms, so its middle is 2500. That is no multiple of 40, which
    // shows the position keeps the time asked for and is not rounded to a frame.
    EXPECT_EQ(value("position"), 2500);
    QTest::mouseClick(buttons[9], Qt::LeftButton);
    EXPECT_EQ(value("position"), 9500);
}

TEST_F(EditorWidgetTest, PreviewStaysFittedAndCentredWhenResized) {
    auto* view = editor->findChild<trackdesk::PreviewView*>();
    ASSERT_NE(view, nullptr);
    // A wide window tends to make the height the limiting side and a tall one the width, so either
    // pair of sides may be the one that touches.
    for (const QSize size : {QSize(1000, 700), QSize(1400, 600), QSize(700, 900)}) {
        window.resize(size);
        ASSERT_TRUE(waitFor([&] { return window.size() == size; }));
        // Lets pending layout events run, so that the rectangles read next belong to the new size.
        QApplication::processEvents();
        const QRect viewport = view->viewport()->rect();
        const QRect picture = view->itemRectInViewport();
        // 16:9 kept, touching two opposite sides, centred.
        EXPECT_NEAR(double(picture.width()) / picture.height(), 16.0 / 9.0, 0.02);
        EXPECT_TRUE(std::abs(picture.width() - viewport.width()) <= 1 ||
                    std::abs(picture.height() - viewport.height()) <= 1);
        EXPECT_NEAR(picture.center().x(), viewport.center().x(), 1);
        EXPECT_NEAR(picture.center().y(), viewport.center().y(), 1);
    }
}

struct KeyCase {
    int fromMs;
    const char* keys;  // as the console names them
    int expectedMs;
};

// gtest finds this by argument-dependent lookup, so it must stay in KeyCase's namespace. A failure
// then reads "Right from 5000" instead of a dump of bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.keys << " from " << c.fromMs; }

class StepKeyTest : public EditorWidgetTestBase, public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override { openSample(); }
};

// The sample: 25 fps, 10 s; its last frame starts at 9960 ms.
TEST_P(StepKeyTest, MovesThePositionToTheFrame) {
    const KeyCase& c = GetParam();
    editor->seek(c.fromMs);
    ASSERT_TRUE(trackdesk::pressKeys(*editor, QString::fromLatin1(c.keys)));
    EXPECT_EQ(value("position"), c.expectedMs);
    EXPECT_EQ(value("shown"), c.expectedMs);
    EXPECT_EQ(value("playing"), 0);
}

// Single steps move 40 ms and Shift steps 1000 ms. The edges are clamped: 600 with Shift+Left
// gives 0, not -400, and Right on the last frame, 10000 - 40 = 9960, stays there.
INSTANTIATE_TEST_SUITE_P(Keys, StepKeyTest,
                         ::testing::Values(KeyCase{5000, "Right", 5040}, KeyCase{5000, ".", 5040},
                                           KeyCase{5000, "Left", 4960}, KeyCase{5000, ",", 4960},
                                           KeyCase{5000, "K+L", 5040}, KeyCase{5000, "K+J", 4960},
                                           KeyCase{5000, "Shift+Right", 6000},
                                           KeyCase{5000, "Shift+Left", 4000},
                                           KeyCase{600, "Shift+Left", 0},
                                           KeyCase{3000, "PgDown", 9960}, KeyCase{7000, "PgUp", 0},
                                           KeyCase{5000, "Home", 0}, KeyCase{5000, "End", 9960},
                                           KeyCase{9960, "Right", 9960}));

TEST_F(EditorWidgetTest, JumpKeysKeepPlaybackGoing) {
    editor->play();
    ASSERT_EQ(value("playing"), 1);
    QTest::keyClick(&window, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(value("playing"), 1);
    // A lower bound, since playback may already have added to the 1000 ms of the jump.
    EXPECT_GE(value("position"), 1000);
    QTest::keyClick(&window, Qt::Key_K);
    EXPECT_EQ(value("playing"), 0);
    QTest::keyClick(&window, Qt::Key_L);
    EXPECT_EQ(value("playing"), 1);
}

TEST_F(EditorWidgetTest, LAndJShuttleForwardAndBackwardDoublingUpToFourTimes) {
    editor->seek(5000);
    // The repeated 4 is the cap: a fourth press must not double the speed again.
    for (const int speed : {1, 2, 4, 4}) {
        QTest::keyClick(&window, Qt::Key_L);
        EXPECT_EQ(value("shuttle"), speed);
        EXPECT_EQ(value("playing"), 1);
    }
    const int before = value("position");
    EXPECT_TRUE(waitFor([&] { return value("position") > before + 400; }));
    QTest::keyClick(&window, Qt::Key_K);
    EXPECT_EQ(value("shuttle"), 0);
    EXPECT_EQ(value("playing"), 0);

    // Backward: frame by frame, each an exact frame, the position going down.
    editor->seek(5000);
    QTest::keyClick(&window, Qt::Key_J);
    EXPECT_EQ(value("shuttle"), -1);
    // Backward shuttle does not count as playing; only the sign of shuttle tells that it runs.
    EXPECT_EQ(value("playing"), 0);
    EXPECT_TRUE(waitFor([this] { return value("position") <= 4800; }));
    EXPECT_TRUE(waitFor([this] { return state().value("reverseRate").toDouble() > 0; }));
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("backward 1×")))
        << window.statusBar()->currentMessage().toStdString();
    QTest::keyClick(&window, Qt::Key_J);
    EXPECT_EQ(value("shuttle"), -2);
    QTest::keyClick(&window, Qt::Key_J);
    QTest::keyClick(&window, Qt::Key_J);
    // Four presses of J in all: -1, -2, -4, and the last one held at the cap.
    EXPECT_EQ(value("shuttle"), -4);
    // L turns the direction round at the normal pace.
    QTest::keyClick(&window, Qt::Key_L);
    EXPECT_EQ(value("shuttle"), 1);
    // From forward 1 a single J goes straight to -1, without a stop at 0 between.
    QTest::keyClick(&window, Qt::Key_J);
    EXPECT_EQ(value("shuttle"), -1);
    QTest::keyClick(&window, Qt::Key_K);
    EXPECT_EQ(value("shuttle"), 0);
    // The last frame asked for comes, and no step follows it.
    const int stoppedAt = value("position");
    // Waiting for the picture also runs the event loop, which gives a leftover backward step the
    // chance to move the position before the check below.
    ASSERT_TRUE(
        waitFor([&] { return value("pictureExact") == 1 && value("picture") == stoppedAt; }));
    EXPECT_EQ(value("position"), stoppedAt);
}

TEST_F(EditorWidgetTest, BackwardShuttleStopsAtTheFirstFrame) {
    // 200 ms is five frames from the start, so the shuttle soon runs out of movie and has to reset
    // itself to 0 without a K.
    editor->seek(200);
    QTest::keyClick(&window, Qt::Key_J);
    QTest::keyClick(&window, Qt::Key_J);
    EXPECT_TRUE(waitFor([this] { return value("shuttle") == 0; }));
    EXPECT_EQ(value("position"), 0);
    EXPECT_TRUE(waitFor([this] { return value("pictureExact") == 1 && value("picture") == 0; }));
}

TEST_F(EditorWidgetTest, TheWheelStepsOneFramePerNotchOverTimelineAndPicture) {
    editor->seek(2000);
    trackdesk::turnWheel(*editor, true, 3);
    // Three notches of 40 ms from 2000 give 2120; two notches back from there give 2040.
    EXPECT_EQ(value("position"), 2120);
    trackdesk::turnWheel(*editor, false, -2);
    EXPECT_EQ(value("position"), 2040);
    // Half notches of a fine wheel add up to one.
    QWheelEvent half(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 60), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // Qt counts 120 per notch, so a delta of 60 moves nothing at first and the second one
    // completes the step to 2080. sendEvent() does not take ownership, so the same event can be
    // sent twice.
    QApplication::sendEvent(editor->timeline(), &half);
    EXPECT_EQ(value("position"), 2040);
    QApplication::sendEvent(editor->timeline(), &half);
    EXPECT_EQ(value("position"), 2080);
}

TEST_F(EditorWidgetTest, AClickOnTheTimelineJumpsToThatPoint) {
    for (const double fraction : {0.75, 0.1, 0.5}) {
        ASSERT_TRUE(trackdesk::timelineGesture(*editor, trackdesk::MouseGesture::Click, fraction));
        // One frame of tolerance, as a click lands on a whole pixel of the slider.
        EXPECT_NEAR(value("position"), fraction * value("duration"), 40) << fraction;
        EXPECT_EQ(value("playing"), 0);
    }
}

TEST_F(EditorWidgetTest, ADragKeepsThePlayState) {
    editor->play();
    using trackdesk::MouseGesture;
    trackdesk::timelineGesture(*editor, MouseGesture::Press, 0.2);
    for (double f = 0.2; f <= 0.5; f += 0.05)
        trackdesk::timelineGesture(*editor, MouseGesture::Move, f);
    // Checked before the release: the position has to follow the moves themselves, towards half of
    // 10 s.
    EXPECT_NEAR(value("position"), 5000, 200);
    trackdesk::timelineGesture(*editor, MouseGesture::Release, 0.5);
    EXPECT_EQ(value("playing"), 1);
    // Going past the release point at 5000 shows that playback really runs on, beyond the flag
    // being set.
    EXPECT_TRUE(waitFor([this] { return value("position") > 5100; }));

    // Paused before, paused after.
    editor->pause();
    trackdesk::timelineGesture(*editor, MouseGesture::Press, 0.5);
    trackdesk::timelineGesture(*editor, MouseGesture::Move, 0.3);
    trackdesk::timelineGesture(*editor, MouseGesture::Release, 0.3);
    EXPECT_EQ(value("playing"), 0);
    EXPECT_NEAR(value("position"), 3000, 40);
}

TEST_F(EditorWidgetTest, VolumeKeysMoveInStepsAndMuteToggles) {
    auto* volume = editor->findChild<trackdesk::VolumeControl*>();
    ASSERT_NE(volume, nullptr);
    QSignalSpy changes(editor, &trackdesk::EditorWidget::volumeChanged);
    QTest::keyClick(&window, Qt::Key_Up);  // already at the top
    EXPECT_EQ(value("volume"), 100);
    QTest::keyClick(&window, Qt::Key_Down);
    QTest::keyClick(&window, Qt::Key_Down);
    EXPECT_EQ(value("volume"), 90);
    QTest::keyClick(&window, Qt::Key_M);
    EXPECT_EQ(value("muted"), 1);
    QTest::mouseClick(volume->muteButton(), Qt::LeftButton);
    EXPECT_EQ(value("muted"), 0);
    EXPECT_EQ(value("volume"), 90);
    // Two Down keys, M and the mute button make four. The Up at 100 changed nothing, so it must
    // not have sent a signal.
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes.last().value(0).toInt(), 90);
    EXPECT_FALSE(changes.last().value(1).toBool());
}

TEST_F(EditorWidgetTest, AClickOnTheTimeSwitchesTimecodeFramesAndSeconds) {
    editor->seek(4321);
    // The display reads "current / total"; this keeps the part before the slash.
    auto shownTime = [this] { return state().value("time").section(QStringLiteral(" / "), 0, 0); };
    EXPECT_EQ(state().value("timeMode"), "timecode");
    // 4321 ms is 4 s and 321 ms; 321 / 40 is 8 whole frames, hence :08. As a plain frame number
    // that is 4 × 25 + 8 = 108.
    EXPECT_EQ(shownTime(), "00:00:04:08");
    trackdesk::clickTime(*editor);
    EXPECT_EQ(state().value("timeMode"), "frames");
    EXPECT_EQ(shownTime(), "108");
    trackdesk::clickTime(*editor);
    EXPECT_EQ(state().value("timeMode"), "seconds");
    EXPECT_EQ(shownTime(), "00:04.321");
    // The third click closes the circle and returns to timecode.
    trackdesk::clickTime(*editor);
    EXPECT_EQ(state().value("timeMode"), "timecode");
}

}  // namespace
