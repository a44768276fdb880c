// The real OrxAVEdit with the three editor modules, driven through its command
// console: the window, opening a movie, the preview's pictures against frames
// decoded independently, playback on the audio clock, the sound reaching the
// device, and the message for a movie that cannot be opened.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "app_session.h"
#include "picture_check.h"
#include "reelview/movie_info.h"

// Readable failure messages for Qt texts.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

constexpr int kDeadlineMs = 20000;
// How the preview mixes its sound: 48 kHz, 2 channels, 16-bit.
constexpr int kRecordRate = 48000;
constexpr int kRecordChannels = 2;
constexpr double kSampleToneHz = 440.0;

using State = QMap<QString, QString>;

int num(const State& s, const char* key) { return s.value(QLatin1String(key)).toInt(); }

QString sampleMovie() { return mediaFile(QStringLiteral("sample.mp4")); }

double differenceFromFrame(const QImage& shown, int timeMs) {
    return ::differenceFromFrame(sampleMovie(), shown, timeMs);
}

struct Match {
    double atTime = 255;
    double nearest = 255;  // the closest of the neighbouring frames
};

class EditorTest : public ::testing::Test {
protected:
    void openSample(AppSession& app) {
        ASSERT_TRUE(app.started());
        app.command(QStringLiteral("loadProject ") + sampleMovie());
        State s;
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& st) { return st.value("loaded") == "1"; }, kDeadlineMs, &s))
            << "error=" << s.value("error").toStdString();
    }

    QImage grab(AppSession& app) {
        const QString file = app.path(QStringLiteral("preview.png"));
        QFile::remove(file);
        if (app.command(QStringLiteral("trackdesk.grab ") + file).value(0) != "1") return QImage();
        return QImage(file);
    }

    // How well the preview matches the frame at timeMs and its neighbours 8
    // frames away; polls until it matches, since seeks land asynchronously.
    Match waitForFrame(AppSession& app, int timeMs, int intervalMs) {
        Match m;
        const int before = std::max(0, timeMs - 8 * intervalMs);
        const int after = std::min(9999, timeMs + 8 * intervalMs);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QImage shown = grab(app);
            m.atTime = differenceFromFrame(shown, timeMs);
            m.nearest = std::min(before == timeMs ? 255.0 : differenceFromFrame(shown, before),
                                 after == timeMs ? 255.0 : differenceFromFrame(shown, after));
            if (m.atTime < 8.0 && m.atTime * 2 < m.nearest) break;
            app.waitForState(
                QStringLiteral("trackdesk.state"), [](const State&) { return false; }, 100);
        }
        return m;
    }
};

TEST_F(EditorTest, WindowCarriesTheDisplayNameAndClosingQuits) {
    AppSession app;
    ASSERT_TRUE(app.started());
    const State s = app.state(QStringLiteral("panelhub.state"));
    EXPECT_EQ(s.value("visible"), "1");
    EXPECT_EQ(s.value("title"), QStringLiteral("Orx Video Editor"));  // the display name in English
    EXPECT_EQ(app.quit(), 0);
}

TEST_F(EditorTest, OpensTheMovieWithItsInformationThumbnailsAndFirstFrame) {
    AppSession app;
    openSample(app);
    State s;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return num(st, "thumbnails") == 10; }, kDeadlineMs, &s));
    EXPECT_EQ(num(s, "width"), 1280);
    EXPECT_EQ(num(s, "height"), 720);
    EXPECT_NEAR(num(s, "duration"), 10000, 100);
    EXPECT_NEAR(s.value("fps").toDouble(), 25.0, 0.01);
    EXPECT_EQ(num(s, "shown"), 0);
    EXPECT_TRUE(s.value("error").isEmpty());

    const Match m = waitForFrame(app, 0, num(s, "interval"));
    EXPECT_LT(m.atTime, 8.0);
    EXPECT_LT(m.atTime * 2, m.nearest);
    EXPECT_EQ(app.quit(), 0);
}

class ScrubTest : public EditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScrubTest, SeekingShowsThatPositionsFrame) {
    AppSession app;
    openSample(app);
    app.command(QStringLiteral("trackdesk.seek %1").arg(GetParam()));
    const State s = app.state(QStringLiteral("trackdesk.state"));
    const int interval = num(s, "interval");
    const int shown = num(s, "shown");
    EXPECT_EQ(num(s, "position"), GetParam());
    EXPECT_LE(shown, GetParam());
    EXPECT_GT(shown + interval, GetParam());

    const Match m = waitForFrame(app, shown, interval);
    std::printf("seek %d: difference %.2f to its frame, %.2f to the nearest other\n", GetParam(),
                m.atTime, m.nearest);
    EXPECT_LT(m.atTime, 8.0);
    EXPECT_LT(m.atTime * 2, m.nearest);
}

INSTANTIATE_TEST_SUITE_P(Positions, ScrubTest, ::testing::Values(3000, 6250, 9950));

struct ToneCheck {
    double seconds = 0;  // length of the parts that carry the tone
    double rms = 0;
    double frequencyHz = 0;  // from zero crossings of the left channel within them
};

// Looks at the left channel in windows of 20 ms and keeps those that carry the
// full tone: the device is fed silence before playback starts, after it stops
// and whenever the feeding thread falls behind, and windows across such an edge
// would bias the frequency.
ToneCheck analyseRecording(const QString& file) {
    constexpr int kWindow = kRecordRate / 50;
    QFile f(file);
    ToneCheck t;
    if (!f.open(QIODevice::ReadOnly)) return t;
    const QByteArray bytes = f.readAll();
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    const size_t frames = static_cast<size_t>(bytes.size()) / (2 * kRecordChannels);
    struct Window {
        double rms;
        int crossings;
    };
    std::vector<Window> windows;
    double loudest = 0;
    for (size_t w = 0; w + kWindow <= frames; w += kWindow) {
        double e = 0;
        int c = 0;
        for (size_t i = w; i < w + kWindow; ++i) {
            const int v = s[i * kRecordChannels];
            e += double(v) * v;
            if (i > 0 && (s[(i - 1) * kRecordChannels] < 0) != (v < 0)) ++c;
        }
        windows.push_back({std::sqrt(e / kWindow), c});
        loudest = std::max(loudest, windows.back().rms);
    }
    double energy = 0;
    long long crossings = 0;
    int kept = 0;
    for (const Window& w : windows) {
        if (w.rms < 0.9 * loudest || loudest < 1.0) continue;
        energy += w.rms * w.rms;
        crossings += w.crossings;
        ++kept;
    }
    if (kept == 0) return t;
    t.seconds = double(kept) * kWindow / kRecordRate;
    t.rms = std::sqrt(energy / kept);
    t.frequencyHz = crossings / 2.0 / t.seconds;
    return t;
}

TEST_F(EditorTest, PlaybackRunsOnTheAudioClockAndTheToneReachesTheDevice) {
    AppSession app;
    openSample(app);
    app.command(QStringLiteral("trackdesk.play"));
    State s;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return num(st, "position") >= 2500 && num(st, "presented") > 0; },
        kDeadlineMs, &s));
    EXPECT_EQ(s.value("playing"), "1");
    EXPECT_EQ(s.value("silent"), "0");
    EXPECT_GT(num(s, "delivered"), 20);
    EXPECT_GT(num(s, "presented"), 0);

    // The clock is the heard sound: a frame is handed over within its own
    // interval, and its decode may take up to one more (on average: a busy
    // machine delays single frames).
    const int interval = num(s, "interval");
    std::printf(
        "A/V sync over %d frames: shown frame behind the audio clock by %d ms on average, "
        "%d ms at the 90th percentile, %d ms at most (bound: two frame intervals, %d ms)\n",
        num(s, "syncFrames"), num(s, "syncMean"), num(s, "syncP90"), num(s, "syncMax"),
        2 * interval);
    EXPECT_GE(num(s, "syncMean"), 0);
    EXPECT_LE(num(s, "syncMean"), 2 * interval);

    app.command(QStringLiteral("trackdesk.pause"));
    s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("playing"), "0");
    EXPECT_GE(num(s, "position"), 2500);
    // Paused, the preview keeps the last frame it was given.
    const Match m = waitForFrame(app, num(s, "shown"), interval);
    EXPECT_LT(m.atTime, 8.0);
    EXPECT_LT(m.atTime * 2, m.nearest);
    ASSERT_EQ(app.quit(), 0);

    const ToneCheck tone = analyseRecording(app.path(AppSession::kRecording));
    std::printf("recorded %.2f s of sound, rms %.0f, %.1f Hz\n", tone.seconds, tone.rms,
                tone.frequencyHz);
    EXPECT_GT(tone.seconds, 1.5);
    EXPECT_GT(tone.rms, 1000.0);
    EXPECT_NEAR(tone.frequencyHz, kSampleToneHz, 10.0);
}

TEST_F(EditorTest, WithoutASoundDeviceThePreviewPlaysSilently) {
    AppSession app(QStringLiteral("no_such_device"));
    openSample(app);
    app.command(QStringLiteral("trackdesk.play"));
    State s;
    EXPECT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return num(st, "position") >= 500 && num(st, "delivered") > 0; },
        kDeadlineMs, &s));
    EXPECT_EQ(s.value("silent"), "1");
    EXPECT_GT(num(s, "delivered"), 0);
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("status"),
              QStringLiteral("No sound device: the preview plays without sound"));
    EXPECT_TRUE(
        app.log().contains(QStringLiteral("no sound device could be opened (no_such_device)")))
        << app.log().toStdString();
}

TEST_F(EditorTest, WithAutoplayOnTheMovieStartsPlayingOnceOpen) {
    AppSession app(QString(), {QStringLiteral("trackdesk.autoplay=1")});
    openSample(app);
    State s;
    EXPECT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return num(st, "position") >= 300; }, kDeadlineMs, &s));
    EXPECT_EQ(s.value("playing"), "1");
}

// A settings file that cannot be read (here a folder in its place) is left
// alone; the window says so once, in the status bar.
TEST_F(EditorTest, UnreadableSettingsAreNamedInTheStatusBarAndLeftAlone) {
    QTemporaryDir config;
    const QString settingsPath = config.filePath(QStringLiteral("settings.ini"));
    ASSERT_TRUE(QDir().mkpath(settingsPath));
    AppSession::Options options;
    options.configDir = config.path();
    AppSession app(options);
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("status"),
              QStringLiteral("Cannot read the settings file %1: running on defaults, changes are "
                             "not saved")
                  .arg(settingsPath));
    EXPECT_EQ(app.quit(), 0);
    EXPECT_TRUE(QFileInfo(settingsPath).isDir());
    EXPECT_TRUE(QDir(settingsPath).isEmpty());
    EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("settings.ini")});
    EXPECT_TRUE(app.log().contains(QStringLiteral("cannot read ") + settingsPath))
        << app.log().toStdString();
}

struct UnreadableMovie {
    const char* path;
    const char* reason;
};

class UnreadableMovieTest : public EditorTest,
                            public ::testing::WithParamInterface<UnreadableMovie> {};

TEST_P(UnreadableMovieTest, ShowsTheMessageAndKeepsRunning) {
    AppSession app;
    ASSERT_TRUE(app.started());
    const QString path = QString::fromUtf8(GetParam().path).startsWith('/')
                             ? QString::fromUtf8(GetParam().path)
                             : mediaFile(GetParam().path);
    app.command(QStringLiteral("loadProject ") + path);
    State s;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return !st.value("error").isEmpty(); }, kDeadlineMs, &s));
    const QString expected = QStringLiteral("Cannot open the movie \"%1\": %2")
                                 .arg(path, QString::fromUtf8(GetParam().reason));
    EXPECT_EQ(s.value("error"), expected);
    EXPECT_EQ(s.value("loaded"), "0");
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("status"), expected);

    // Nothing to play; the program still answers and opens a good movie next.
    app.command(QStringLiteral("trackdesk.play"));
    openSample(app);
    EXPECT_TRUE(app.state(QStringLiteral("trackdesk.state")).value("error").isEmpty());
    EXPECT_EQ(app.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnreadableMovieTest,
    ::testing::Values(UnreadableMovie{"/nonexistent/folder/movie.mp4", "the file does not exist"},
                      UnreadableMovie{"not_media.mp4",
                                      "it holds no audio or video that can be decoded"},
                      UnreadableMovie{"empty.mp4", "it is an empty file"}));

// Writes a picture of the whole window to $ORX_SCREENSHOT (run under Xvfb for
// the documentation); skipped otherwise.
TEST_F(EditorTest, Screenshot) {
    const QString target = qEnvironmentVariable("ORX_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "ORX_SCREENSHOT not set";
    AppSession app;
    openSample(app);
    app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return num(st, "thumbnails") == 10; }, kDeadlineMs);
    app.command(QStringLiteral("trackdesk.seek 3480"));
    waitForFrame(app, 3480, 40);
    EXPECT_EQ(app.command(QStringLiteral("panelhub.grab ") + target).value(0), "1");
}

}  // namespace
