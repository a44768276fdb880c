// Proxies in the real program: a long-GOP 1080p movie gets its proxy in the
// background, scrubbing then shows the proxy's exact frames at its size, the
// frame the hand lets go at is the movie's own at full size, and a maker
// killed halfway leaves nothing that a later run would use.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "app_session.h"
#include "picture_check.h"

namespace {

using State = QMap<QString, QString>;

// Making the proxy runs at idle priority: on a busy machine (and far more in
// sanitizer builds) it waits for free cores.
constexpr int kProxyDeadlineMs = 240000;
constexpr int kDeadlineMs = 60000;
// proxy_1080p.mp4: 30 fps, 300 frames, keyframes at 0 and 250.
constexpr double kFps = 30.0;
constexpr int kFrames = 300;
// A picture of the preview matches a decoded frame this closely (0…255 per channel).
constexpr double kSameFrame = 8.0;

QString proxySource() { return mediaFile(QStringLiteral("proxy_1080p.mp4")); }
int frameIndex(int ms) { return static_cast<int>(std::floor(ms * kFps / 1000.0 + 1e-6)); }
int frameTime(int index) { return static_cast<int>(std::ceil(index * 1000.0 / kFps - 1e-6)); }

class ProxyE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(proxySource()));
        ASSERT_TRUE(cacheRoot.isValid());
    }

    AppSession::Options options() const {
        AppSession::Options o;
        o.settings = QStringList{QStringLiteral("trackdesk.proxies=1"),
                                 QStringLiteral("thumbnail.cache.dir=") + cacheDir()};
        return o;
    }
    QString cacheDir() const { return cacheRoot.filePath(QStringLiteral("cache")); }
    QStringList cacheFiles(const QString& pattern) const {
        return QDir(cacheDir()).entryList(QStringList{pattern}, QDir::Files);
    }

    static void open(AppSession& app) {
        app.command(QStringLiteral("loadProject ") + proxySource());
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& st) { return st.value("loaded") == "1"; }, kDeadlineMs));
    }
    // The state once the need check and the cache lookup are done.
    static bool waitPastChecking(AppSession& app, State* last) {
        return app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& s) { return s.value("proxy") != "checking"; }, kDeadlineMs, last);
    }
    static bool waitForProxy(AppSession& app, State* last) {
        return app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& st) {
                return st.value("proxy") == "ready" || st.value("proxy") == "failed";
            },
            kProxyDeadlineMs, last);
    }
    // The grabbed picture's difference from the frame at frameMs of the
    // movie (by default the source).
    static double differenceFromShown(AppSession& app, int frameMs,
                                      const QString& movie = proxySource()) {
        const QString file = app.path(QStringLiteral("preview.png"));
        QFile::remove(file);
        if (app.command(QStringLiteral("trackdesk.grab ") + file).value(0) != "1") return 255.0;
        return differenceFromFrame(movie, QImage(file), frameMs);
    }

    QTemporaryDir cacheRoot;
};

TEST_F(ProxyE2eTest, ScrubbingShowsTheProxysExactFramesAndThePausedFrameIsTheMovies) {
    AppSession app(options());
    ASSERT_TRUE(app.started());
    open(app);
    State st;
    ASSERT_TRUE(waitForProxy(app, &st));
    ASSERT_EQ(st.value("proxy"), "ready") << st.value("proxyFile").toStdString();
    EXPECT_EQ(st.value("proxyActive"), "1");
    EXPECT_TRUE(st.value("proxyFile").startsWith(cacheDir()));
    EXPECT_EQ(st.value("proxyStatus"), "");

    // The hand takes the handle and moves back and forth through the long
    // GOP, by jumps that the movie's own exact frame of a rest takes long to
    // decode (from far away, or from the keyframe); after each move it waits
    // for that move's picture. The proxy's picture is checked while it
    // is on screen: the state before and after the grab both say so (the
    // movie's frame of the rest may come in between, or first).
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.timeline press 0.3")).value(0), "1");
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) { return s.value("pictureExact") == "1" && s.value("picture") != "0"; },
        kDeadlineMs));
    int proxyPicturesChecked = 0;
    for (double at : {0.82, 0.35, 0.8, 0.4, 0.78, 0.45, 0.81, 0.38, 0.79, 0.42, 0.77, 0.36}) {
        app.command(QStringLiteral("trackdesk.pictures clear"));
        ASSERT_EQ(app.command(QStringLiteral("trackdesk.timeline move %1").arg(at)).value(0), "1");
        State before;
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [&](const State& s) {
                return s.value("pictureExact") == "1" &&
                       frameIndex(s.value("picture").toInt()) ==
                           frameIndex(s.value("position").toInt());
            },
            kDeadlineMs, &before));
        const int position = before.value("position").toInt();
        const QString proxyFile = before.value("proxyFile");
        const double difference =
            differenceFromShown(app, frameTime(frameIndex(position)), proxyFile);
        const State after = app.state(QStringLiteral("trackdesk.state"));
        if (before.value("pictureProxy") == "1" && after.value("pictureProxy") == "1") {
            const double neighbour =
                differenceFromShown(app, frameTime(frameIndex(position) - 8), proxyFile);
            EXPECT_EQ(before.value("pictureSize"), "960x540");
            std::printf("proxy picture at %d ms: difference %.2f to its frame, %.2f to 8 before\n",
                        position, difference, neighbour);
            EXPECT_LT(difference, kSameFrame);
            EXPECT_LT(difference * 2, neighbour);
            ++proxyPicturesChecked;
        }
        // Every picture this move brought: the proxy's exact frame, then the
        // movie's own exact frame; never a keyframe picture.
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& s) { return s.value("pictureProxy") == "0"; }, kDeadlineMs));
        bool sawProxy = false;
        for (const QString& item : app.command(QStringLiteral("trackdesk.pictures"))) {
            const QStringList p = item.split(':');
            ASSERT_EQ(p.size(), 4);
            EXPECT_EQ(p[2].toInt(), position);
            EXPECT_EQ(frameIndex(p[0].toInt()), frameIndex(position)) << item.toStdString();
            EXPECT_NE(p[1], "0") << "a keyframe picture: " << item.toStdString();
            sawProxy = sawProxy || p[1] == "2";
        }
        EXPECT_TRUE(sawProxy) << "no proxy picture at " << position;
    }
    std::printf("%d proxy pictures checked on screen\n", proxyPicturesChecked);
    EXPECT_GE(proxyPicturesChecked, 1);

    // Let go: the paused frame is the movie's exact one at full size.
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.timeline release 0.8")).value(0), "1");
    const int finalMs = app.state(QStringLiteral("trackdesk.state")).value("position").toInt();
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [&](const State& s) {
            return s.value("pictureExact") == "1" && s.value("pictureProxy") == "0" &&
                   frameIndex(s.value("picture").toInt()) == frameIndex(finalMs);
        },
        kDeadlineMs));
    EXPECT_EQ(app.state(QStringLiteral("trackdesk.state")).value("pictureSize"), "1920x1080");
    const double atFinal = differenceFromShown(app, frameTime(frameIndex(finalMs)));
    const double before = differenceFromShown(app, frameTime(frameIndex(finalMs) - 8));
    std::printf("paused at %d ms: difference %.2f to its frame, %.2f to 8 before\n", finalMs,
                atFinal, before);
    EXPECT_LT(atFinal, kSameFrame);
    EXPECT_LT(atFinal * 2, before);

    // View > Use proxies off: no proxy picture any more, the keyframe tier again.
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.proxies 0")).value(0), "1");
    EXPECT_EQ(app.state(QStringLiteral("trackdesk.state")).value("proxyActive"), "0");
    app.command(QStringLiteral("trackdesk.pictures clear"));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.timeline click 0.5")).value(0), "1");
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) { return s.value("pictureExact") == "1"; }, kDeadlineMs));
    for (const QString& item : app.command(QStringLiteral("trackdesk.pictures")))
        EXPECT_NE(item.section(':', 1, 1), "2") << item.toStdString();
}

TEST_F(ProxyE2eTest, AKilledMakerLeavesNothingThatALaterRunUses) {
    {
        AppSession first(options());
        ASSERT_TRUE(first.started());
        open(first);
        // Killed once some frames, but not all, are made.
        State st;
        ASSERT_TRUE(first.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& s) {
                return s.value("proxy") != "checking" &&
                       (s.value("proxy") != "making" || s.value("proxyDone").toInt() > 0);
            },
            kProxyDeadlineMs, &st));
        ASSERT_EQ(st.value("proxy"), "making");
        EXPECT_LT(st.value("proxyDone").toInt(), kFrames);
        EXPECT_FALSE(first.state(QStringLiteral("trackdesk.state")).value("proxyStatus").isEmpty());
        ASSERT_TRUE(first.kill());
    }
    EXPECT_TRUE(cacheFiles(QStringLiteral("proxy-*.mp4")).isEmpty());
    EXPECT_TRUE(cacheFiles(QStringLiteral("proxy-*.txt")).isEmpty());

    // The next run finds no proxy it may use: it makes one, and uses that.
    AppSession second(options());
    ASSERT_TRUE(second.started());
    open(second);
    State st;
    ASSERT_TRUE(waitPastChecking(second, &st));
    EXPECT_EQ(st.value("proxy"), "making");
    ASSERT_TRUE(waitForProxy(second, &st));
    ASSERT_EQ(st.value("proxy"), "ready");
    EXPECT_EQ(cacheFiles(QStringLiteral("proxy-*.mp4")).size(), 1);
    EXPECT_EQ(cacheFiles(QStringLiteral("proxy-*.txt")).size(), 1);

    // A third run takes the proxy the second one made, at once.
    second.quit();
    AppSession third(options());
    ASSERT_TRUE(third.started());
    open(third);
    ASSERT_TRUE(waitPastChecking(third, &st));
    EXPECT_EQ(st.value("proxy"), "ready");
}

}  // namespace

namespace {

// Pictures over 1080p play decoded straight to the size shown; the paused
// frame is the whole exact one at the preview's full size.
TEST(LargePlaybackE2eTest, PlaysAtTheSizeShownAndPausesOnTheWholeFrame) {
    const QString movie = mediaFile(QStringLiteral("large_1440p.mp4"));
    ASSERT_TRUE(QFile::exists(movie));
    AppSession app;
    ASSERT_TRUE(app.started());
    app.command(QStringLiteral("loadProject ") + movie);
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) { return s.value("loaded") == "1" && s.value("pictureExact") == "1"; },
        kDeadlineMs));
    // 2560x1440 is halved for the preview.
    const QString whole = QStringLiteral("1280x720");
    EXPECT_EQ(app.state(QStringLiteral("trackdesk.state")).value("pictureSize"), whole);

    app.command(QStringLiteral("trackdesk.play"));
    State playing;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) { return s.value("delivered").toInt() >= 15; }, kDeadlineMs, &playing));
    const QStringList size = playing.value("pictureSize").split('x');
    const QStringList view = playing.value("picturePlace").split(',');
    ASSERT_EQ(size.size(), 2);
    ASSERT_EQ(view.size(), 4);
    std::printf("playing at %s in a preview of %sx%s\n", qPrintable(playing.value("pictureSize")),
                qPrintable(view[2]), qPrintable(view[3]));
    EXPECT_LT(size[0].toInt(), 1280) << "not reduced to the view";
    EXPECT_LE(size[0].toInt(), view[2].toInt());

    app.command(QStringLiteral("trackdesk.pause"));
    State paused;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [&](const State& s) {
            return s.value("playing") == "0" && s.value("pictureSize") == whole;
        },
        kDeadlineMs, &paused));
    const int shownMs = paused.value("shown").toInt();
    const QString file = app.path(QStringLiteral("paused.png"));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.grab ") + file).value(0), "1");
    const double atShown = differenceFromFrame(movie, QImage(file), shownMs);
    const double before =
        differenceFromFrame(movie, QImage(file), frameTime(frameIndex(shownMs) - 8));
    std::printf("paused at %d ms: difference %.2f to its frame, %.2f to 8 before\n", shownMs,
                atShown, before);
    EXPECT_LT(atShown, kSameFrame);
    EXPECT_LT(atShown * 2, before);
}

}  // namespace
