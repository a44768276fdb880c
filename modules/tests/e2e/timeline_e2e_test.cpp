// The real OrxAVEdit driven through its command console with real input
// events: clicks and drags on the timeline, keys, the sound controls kept
// between runs.

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "app_session.h"

namespace {

constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;

int num(const State& s, const char* key) { return s.value(QLatin1String(key)).toInt(); }

bool openSample(AppSession& app) {
    if (!app.started()) return false;
    app.command(QStringLiteral("loadProject ") + mediaFile(QStringLiteral("sample.mp4")));
    return app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return st.value("loaded") == "1"; }, kDeadlineMs);
}

TEST(TimelineE2eTest, AClickAtThreeQuartersLandsWithinOneFrameOfThreeQuarters) {
    AppSession app;
    ASSERT_TRUE(openSample(app));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.timeline click 0.75")).value(0), "1");
    const State s = app.state(QStringLiteral("trackdesk.state"));
    const double target = 0.75 * num(s, "duration");
    EXPECT_LE(std::abs(num(s, "position") - target), num(s, "interval"));
    EXPECT_LE(std::abs(num(s, "shown") - target), num(s, "interval"));
    EXPECT_EQ(s.value("playing"), "0");
}

TEST(TimelineE2eTest, ADragStartedWhilePlayingLeavesTheMoviePlaying) {
    AppSession app;
    ASSERT_TRUE(openSample(app));
    app.command(QStringLiteral("trackdesk.play"));
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return num(st, "position") >= 300; }, kDeadlineMs));
    app.command(QStringLiteral("trackdesk.timeline press 0.2"));
    for (int i = 1; i <= 8; ++i)
        app.command(QStringLiteral("trackdesk.timeline move %1").arg(0.2 + 0.05 * i));
    State s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("playing"), "0") << "the hand holds the handle";
    app.command(QStringLiteral("trackdesk.timeline release 0.6"));
    s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("playing"), "1");
    EXPECT_GE(num(s, "position"), 6000 - num(s, "interval"));
    EXPECT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return num(st, "position") >= 6500; }, kDeadlineMs));
}

TEST(TimelineE2eTest, TimeShowsAsTimecodeAndTheInfoLineNamesTheCoding) {
    AppSession app;
    ASSERT_TRUE(openSample(app));
    app.command(QStringLiteral("trackdesk.seek 4321"));
    State s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_TRUE(s.value("time").startsWith(QStringLiteral("00:00:04:08 / 00:00:10:0")))
        << s.value("time").toStdString();
    EXPECT_TRUE(s.value("info").contains(QStringLiteral("h264 yuv420p · aac 48 kHz stereo")))
        << s.value("info").toStdString();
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
        QFile settings(app.path(QStringLiteral("config/settings.ini")));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        written = QString::fromUtf8(settings.readAll());
    }
    EXPECT_TRUE(written.contains(QStringLiteral("trackdesk.volume=85"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("trackdesk.muted=1"))) << written.toStdString();

    AppSession next(QString(),
                    {QStringLiteral("trackdesk.volume=85"), QStringLiteral("trackdesk.muted=1")});
    ASSERT_TRUE(openSample(next));
    const State s = next.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(num(s, "volume"), 85);
    EXPECT_EQ(s.value("muted"), "1");
}

}  // namespace
