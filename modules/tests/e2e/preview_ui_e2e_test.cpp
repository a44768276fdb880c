// The preview's controls in the real OrxAVEdit, as a user meets them: the time
// that keeps its place when clicked, the timeline at the smallest window, the
// times on the thumbnails and over the timeline, a long clip's length, the
// time of sound alone, the window's icon, the loop message that goes, and
// full screen with the controls only while the pointer asks for them.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QThread>
#include <functional>

#include "app_session.h"

namespace {

constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;

int num(const State& s, const char* key) { return s.value(QLatin1String(key)).toInt(); }

// "x,y,width,height" as the editor writes a widget's place in the window.
QRect placeOf(const State& s, const char* key) {
    const QStringList v = s.value(QLatin1String(key)).split(',');
    return v.size() == 4 ? QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()) : QRect();
}

bool waitForEditor(AppSession& app, const std::function<bool(const State&)>& done,
                   State* last = nullptr) {
    return app.waitForState(QStringLiteral("trackdesk.state"), done, kDeadlineMs, last);
}

bool openMovie(AppSession& app, const QString& name, State* last = nullptr) {
    app.command(QStringLiteral("loadProject ") + mediaFile(name));
    return waitForEditor(
        app, [](const State& s) { return s.value("loaded") == "1"; }, last);
}

TEST(PreviewUiE2eTest, ClickingTheTimeKeepsItAndTheTimelineInPlace) {
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovie(app, QStringLiteral("sample.mp4")));
    app.command(QStringLiteral("trackdesk.seek 5000"));
    State before = app.state(QStringLiteral("trackdesk.state"));
    ASSERT_EQ(before.value("timeMode"), "timecode");
    for (const char* mode : {"frames", "seconds", "timecode"}) {
        app.command(QStringLiteral("trackdesk.clickTime"));
        const State s = app.state(QStringLiteral("trackdesk.state"));
        EXPECT_EQ(s.value("timeMode"), mode);
        // A second click where the first one was lands on the time again.
        EXPECT_EQ(placeOf(s, "timePlace"), placeOf(before, "timePlace")) << mode;
        EXPECT_EQ(placeOf(s, "timelinePlace"), placeOf(before, "timelinePlace")) << mode;
        EXPECT_EQ(num(s, "position"), 5000) << mode;
    }
}

TEST(PreviewUiE2eTest, AtTheSmallestWindowThePictureGivesWayAndTheTimelineKeepsItsSize) {
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovie(app, QStringLiteral("sample.mp4")));
    ASSERT_TRUE(waitForEditor(app, [](const State& s) { return num(s, "thumbnails") == 10; }));
    app.command(QStringLiteral("panelhub.resize 514x390"));
    State s;
    ASSERT_TRUE(waitForEditor(
        app, [](const State& st) { return placeOf(st, "editorPlace").width() <= 514; }, &s));
    const QRect editor = placeOf(s, "editorPlace");
    const QRect timeline = placeOf(s, "timelinePlace");
    const QRect time = placeOf(s, "timePlace");
    // Most of the width to aim at, and the time whole inside the window.
    EXPECT_GE(timeline.width(), editor.width() * 3 / 4) << timeline.width();
    EXPECT_GE(time.left(), 0);
    EXPECT_LE(time.right(), editor.right());
    EXPECT_LT(placeOf(s, "picturePlace").height(), 240);
    // A click there still seeks where it points.
    app.command(QStringLiteral("trackdesk.timeline click 0.5"));
    EXPECT_NEAR(num(app.state(QStringLiteral("trackdesk.state")), "position"), 5000, 40);
}

TEST(PreviewUiE2eTest, ThumbnailsAndTheTimelineTellTheirTime) {
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovie(app, QStringLiteral("sample.mp4")));
    State s;
    ASSERT_TRUE(waitForEditor(
        app, [](const State& st) { return num(st, "thumbnails") == 10; }, &s));
    const QStringList times = s.value("thumbnailTimes").split(',');
    ASSERT_EQ(times.size(), 10);
    EXPECT_EQ(times.first(), QStringLiteral("0:00.5"));
    EXPECT_EQ(times.last(), QStringLiteral("0:09.5"));

    app.command(QStringLiteral("trackdesk.timeline hover 0.5"));
    EXPECT_EQ(app.state(QStringLiteral("trackdesk.state")).value("timelineTip"),
              QStringLiteral("00:00:05:00"));
    // In the time display's mode, and nothing moved.
    app.command(QStringLiteral("trackdesk.clickTime"));
    app.command(QStringLiteral("trackdesk.timeline hover 0.25"));
    s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("timelineTip"), QStringLiteral("62"));
    EXPECT_EQ(num(s, "position"), 0);
}

TEST(PreviewUiE2eTest, AHalfHourClipReadsAsMinutesAndSeconds) {
    AppSession app;
    ASSERT_TRUE(app.started());
    State s;
    ASSERT_TRUE(openMovie(app, QStringLiteral("half_hour.mp4"), &s));
    EXPECT_EQ(s.value("info"),
              QStringLiteral("64 × 36 · 30:00 · 1.00 fps · h264 yuv420p · no sound"));
}

TEST(PreviewUiE2eTest, SoundAloneCountsMillisecondsAndSamplesNotFrames) {
    AppSession app;
    ASSERT_TRUE(app.started());
    State s;
    ASSERT_TRUE(openMovie(app, QStringLiteral("audio_mp3.mp3"), &s));
    EXPECT_EQ(s.value("timeMode"), "seconds");
    EXPECT_TRUE(s.value("time").startsWith(QStringLiteral("00:00.000 / 00:04.0")))
        << s.value("time").toStdString();
    const QRect place = placeOf(s, "timePlace");
    app.command(QStringLiteral("trackdesk.seek 1000"));
    app.command(QStringLiteral("trackdesk.clickTime"));
    s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("timeMode"), "samples");
    EXPECT_TRUE(s.value("time").startsWith(QStringLiteral("44100 / 17")))
        << s.value("time").toStdString();
    EXPECT_EQ(placeOf(s, "timePlace"), place);
    // A movie with pictures has its frames again.
    ASSERT_TRUE(openMovie(app, QStringLiteral("sample.mp4"), &s));
    EXPECT_EQ(s.value("time"), QStringLiteral("00:00:00:00 / 00:00:10:00"));
}

TEST(PreviewUiE2eTest, TheWindowHasAnIconAndTheLoopMessageGoes) {
    AppSession app;
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("icon"), "1");
    ASSERT_TRUE(openMovie(app, QStringLiteral("sample.mp4")));
    for (const char* message : {"Loop playback on", "Loop playback off"}) {
        app.command(QStringLiteral("trackdesk.key Ctrl+L"));
        EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("status"),
                  QLatin1String(message));
    }
    EXPECT_EQ(app.state(QStringLiteral("trackdesk.state")).value("loop"), "0");
    EXPECT_TRUE(app.waitForState(
        QStringLiteral("panelhub.state"),
        [](const State& s) { return s.value("status") != QLatin1String("Loop playback off"); },
        kDeadlineMs));
}

// A key changed in the settings file works in the preview and in the menu and
// is listed so; the changes that cannot be taken are named in the log.
TEST(PreviewUiE2eTest, KeysChangedInTheSettingsFileTakeEffectEverywhere) {
    AppSession::Options options;
    options.settings =
        QStringList{QStringLiteral("keys.loop=Ctrl+Shift+X"), QStringLiteral("keys.step_forward=N"),
                    QStringLiteral("keys.mute=Space"), QStringLiteral("keys.quit=Ctrl+Bogus")};
    AppSession app(options);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovie(app, QStringLiteral("sample.mp4")));
    app.command(QStringLiteral("trackdesk.key Ctrl+Shift+X"));
    app.command(QStringLiteral("trackdesk.key N"));
    app.command(QStringLiteral("trackdesk.key M"));
    const State s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("loop"), "1");
    EXPECT_EQ(num(s, "position"), 40);
    EXPECT_EQ(s.value("muted"), "1");
    app.command(QStringLiteral("trackdesk.key Ctrl+L"));
    EXPECT_EQ(app.state(QStringLiteral("trackdesk.state")).value("loop"), "1");

    const QStringList keys = app.command(QStringLiteral("panelhub.shortcuts"));
    for (const char* line : {"Ctrl+Shift+X: Loop playback on or off", "N: Next frame",
                             "M: Mute or unmute", "Space: Play or pause", "Ctrl+Q: Quit"})
        EXPECT_TRUE(keys.contains(QLatin1String(line))) << line;
    EXPECT_FALSE(keys.contains(QStringLiteral("Ctrl+L: Loop playback on or off")));
    EXPECT_EQ(app.quit(), 0);
    const QString log = app.log();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "key setting not taken: keys.mute: Space is also the key of play_pause; keeping M")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "key setting not taken: keys.quit: Ctrl+Bogus is not a key; keeping Ctrl+Q")))
        << log.toStdString();
}

// Under a window manager when the test runs with one (ORX_WINDOW_MANAGER, the
// command that starts it on the test's display), as a desktop has it.
class WindowManager {
public:
    WindowManager() {
        const QString command = qEnvironmentVariable("ORX_WINDOW_MANAGER");
        if (command.isEmpty()) return;
        process_.start(command, QStringList{});
        process_.waitForStarted();
    }
    ~WindowManager() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
    bool failed() const {
        return !qEnvironmentVariable("ORX_WINDOW_MANAGER").isEmpty() &&
               process_.state() != QProcess::Running;
    }

private:
    QProcess process_;
};

TEST(PreviewUiE2eTest, FullScreenShowsThePictureAloneAndTheControlsWhenThePointerAsks) {
    const WindowManager manager;
    ASSERT_FALSE(manager.failed()) << qEnvironmentVariable("ORX_WINDOW_MANAGER").toStdString();
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovie(app, QStringLiteral("sample.mp4")));
    app.command(QStringLiteral("panelhub.fullscreen"));
    // Full screen, and the picture fills the whole window (a window manager
    // may size the window a moment after its state changed).
    State s;
    QString windowSize;
    QDeadlineTimer deadline(kDeadlineMs);
    do {
        windowSize = app.state(QStringLiteral("panelhub.state")).value("size");
        s = app.state(QStringLiteral("trackdesk.state"));
        const QRect editor = placeOf(s, "editorPlace");
        if (s.value("fullScreen") == "1" && placeOf(s, "picturePlace") == editor &&
            windowSize == QStringLiteral("%1x%2").arg(editor.width()).arg(editor.height()))
            break;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    ASSERT_FALSE(deadline.hasExpired())
        << s.value("picturePlace").toStdString() << " in " << s.value("editorPlace").toStdString()
        << " in " << windowSize.toStdString();
    EXPECT_EQ(s.value("controls"), "0");
    EXPECT_EQ(s.value("pointerHidden"), "1");

    // Moving over the top of the picture shows the pointer and calls nothing
    // else; near the bottom the controls come, over the picture, which keeps
    // its size.
    app.command(QStringLiteral("trackdesk.pointer 0.5 0.2"));
    s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("controls"), "0");
    EXPECT_EQ(s.value("pointerHidden"), "0");
    app.command(QStringLiteral("trackdesk.pointer 0.5 0.98"));
    s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("controls"), "1");
    EXPECT_EQ(placeOf(s, "picturePlace"), placeOf(s, "editorPlace"));
    const QRect timeline = placeOf(s, "timelinePlace");
    EXPECT_GT(timeline.top(), placeOf(s, "editorPlace").height() / 2);
    EXPECT_GT(timeline.width(), placeOf(s, "editorPlace").width() / 2);
    // The pointer goes up and rests: a while later they go again.
    app.command(QStringLiteral("trackdesk.pointer 0.5 0.1"));
    EXPECT_EQ(app.state(QStringLiteral("trackdesk.state")).value("controls"), "1");
    EXPECT_TRUE(waitForEditor(app, [](const State& st) {
        return st.value("controls") == "0" && st.value("pointerHidden") == "1";
    }));

    // Out of full screen they are back in their place.
    app.command(QStringLiteral("panelhub.fullscreen"));
    ASSERT_TRUE(waitForEditor(
        app, [](const State& st) { return st.value("fullScreen") == "0"; }, &s));
    EXPECT_EQ(s.value("controls"), "1");
    EXPECT_EQ(s.value("pointerHidden"), "0");
    EXPECT_LT(placeOf(s, "picturePlace").height(), placeOf(s, "editorPlace").height());
}

}  // namespace
