// Recording a voice over the project in the real program: the capture
// device reads a signal of beeps at known samples (ALSA's file plugin,
// platform/winport/tests/capture_feed.conf) and hands each frame out 40 ms
// after it counts as captured, as a sound card's buffer does. While the
// project monitor plays the project from the playhead, its sound on a paced
// virtual device, the take is recorded; it lands on a new audio track where
// the device captured it (within 1 ms, the latency compensated) by the time
// the monitor's sound clock says was heard, holds the signal sample for
// sample, and the next take goes onto another track or replaces the stretch
// between two marks, played from a little before the first.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <vector>

#include "app_session.h"
#include "movie_project.h"
#include "orxt/ducking.h"
#include "orxt/otio_file.h"
#include "orxt/project.h"

namespace {

constexpr int kDeadlineMs = 20000;
constexpr int kRate = 48000;
constexpr int kLatencyMs = 40;
constexpr int64_t kMovieFrames = 250;
const std::vector<int> kBeeps = {24000, 60000, 96011};
using State = QMap<QString, QString>;

std::vector<int16_t> beepSignal() {
    std::vector<int16_t> s(kRate * 8, 0);
    for (int at : kBeeps) {
        for (int i = 0; i < kRate / 100; ++i)
            s[at + i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 1000.0 * i / kRate));
        s[at] = 20000;
    }
    return s;
}

std::vector<int16_t> wavSamples(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || !bytes.startsWith("RIFF")) return {};
    std::vector<int16_t> samples(static_cast<std::size_t>(bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.constData() + 44, samples.size() * 2);
    return samples;
}

std::vector<int> onsets(const std::vector<int16_t>& samples) {
    std::vector<int> found;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < 1000) continue;
        if (found.empty() || static_cast<int>(i) > found.back() + kRate / 50)
            found.push_back(static_cast<int>(i));
    }
    return found;
}

// Nanoseconds of the steady clock as project samples.
double samplesOf(qint64 nanoseconds) { return static_cast<double>(nanoseconds) * kRate / 1e9; }

class DubbingE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QString signal = dir_.filePath(QStringLiteral("voice.raw"));
        const auto samples = beepSignal();
        QFile raw(signal);
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<qint64>(samples.size() * 2));
        raw.close();
        signal_ = samples;
        AppSession::Options options;
        // The project's sound plays on a device paced like a sound card.
        options.device = QStringLiteral("virtual");
        options.environment << QStringLiteral("ORX_WAVEOUT_SPEED=1")
                            << QStringLiteral("ORX_WAVEIN_DEVICE=orxfeed:FILE=") + signal
                            << QStringLiteral("ALSA_CONFIG_PATH=") +
                                   qEnvironmentVariable("ORX_CAPTURE_ALSA_PATH")
                            << QStringLiteral("ORX_WAVEIN_LATENCY_MS=%1").arg(kLatencyMs)
                            << QStringLiteral("XDG_DATA_HOME=") +
                                   dir_.filePath(QStringLiteral("data"));
        app_ = std::make_unique<AppSession>(options);
        ASSERT_TRUE(app_->started());
        ASSERT_TRUE(app_->waitForState(
            QStringLiteral("dubbing.state"), [](const State& s) { return s.contains("state"); },
            kDeadlineMs));
    }

    // Opens the movie's project in the program, shown on the Project monitor.
    void openMovieProject() {
        const QString movie = mediaFile(QStringLiteral("sample.mp4"));
        ASSERT_TRUE(QFile::exists(movie));
        const QString otio = dir_.filePath(QStringLiteral("movie.otio"));
        // The test movie: 10 s at 25 fps with sound.
        ASSERT_TRUE(
            orxt::saveProject(movieProject(movie, kMovieFrames, {25, 1}, 1280, 720), otio).ok());
        ASSERT_EQ(app_->command(QStringLiteral("trackdesk.program.open ") + otio),
                  QStringList{QStringLiteral("ok")});
        ASSERT_TRUE(app_->waitForState(
            QStringLiteral("trackdesk.program.state"),
            [](const State& s) { return s.value("frames").toLongLong() == kMovieFrames; },
            kDeadlineMs));
    }

    // Records until the take holds `frames`, stops, and returns the state;
    // the monitor's state just before the stop goes to `monitor`.
    State recordTake(const QString& arguments, int frames, State* monitor = nullptr) {
        EXPECT_EQ(app_->command(QStringLiteral("dubbing.record ") + arguments),
                  QStringList{QStringLiteral("1")});
        const int takes = app_->state(QStringLiteral("dubbing.state")).value("takes").toInt();
        EXPECT_TRUE(app_->waitForState(
            QStringLiteral("dubbing.state"),
            [&](const State& s) { return s.value("recordedFrames").toInt() >= frames; },
            kDeadlineMs));
        if (monitor) *monitor = app_->state(QStringLiteral("trackdesk.program.state"));
        EXPECT_EQ(app_->command(QStringLiteral("dubbing.stop")), QStringList{QStringLiteral("1")});
        State after = app_->state(QStringLiteral("dubbing.state"));
        EXPECT_EQ(after.value("takes").toInt(), takes + 1) << after.value("message").toStdString();
        return after;
    }

    QTemporaryDir dir_;
    std::vector<int16_t> signal_;
    std::unique_ptr<AppSession> app_;
};

TEST_F(DubbingE2eTest, TakeLandsWhereItWasCapturedSampleForSample) {
    openMovieProject();
    State monitor;
    const State take = recordTake(QStringLiteral("0"), 110000, &monitor);
    EXPECT_EQ(take.value("state"), "idle");
    EXPECT_EQ(take.value("tracks"), "3");
    EXPECT_EQ(take.value("track"), "2");

    // The Project monitor played the project from the playhead while the take
    // was recorded (2.3 s: some 57 frames), and the take was placed by the
    // time its sound clock said was heard.
    EXPECT_EQ(monitor.value("projectShown"), "1");
    EXPECT_EQ(monitor.value("playing"), "1");
    EXPECT_GE(monitor.value("shown").toLongLong(), 40);
    EXPECT_EQ(take.value("playFromFrame"), "0");
    EXPECT_EQ(take.value("byHeardSound"), "1");
    EXPECT_GE(take.value("playFromSample").toLongLong(), 0);
    // Stopping the take stopped the playback.
    EXPECT_TRUE(app_->waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) { return s.value("playing") == "0"; }, kDeadlineMs));

    // The file, in the project's takes folder, holds the signal exactly.
    const QString file = take.value("file");
    EXPECT_EQ(QFileInfo(file).fileName(), "Take 1.wav");
    const auto samples = wavSamples(file);
    ASSERT_EQ(static_cast<qint64>(samples.size()), take.value("frames").toLongLong());
    ASSERT_GE(samples.size(), 110000u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), signal_.begin()));
    EXPECT_EQ(onsets(samples), kBeeps);

    // The device's clock starts inside waveInStart: each beep was captured
    // between start requested + its sample and start acknowledged + its
    // sample, and so played over the project samples the playback had then.
    const double playStarted = samplesOf(take.value("playStartedNs").toLongLong());
    const double from = take.value("playFromSample").toDouble();
    const double earliest =
        from + samplesOf(take.value("startRequestedNs").toLongLong()) - playStarted;
    const double latest =
        from + samplesOf(take.value("startAcknowledgedNs").toLongLong()) - playStarted;
    const qint64 start = take.value("startSample").toLongLong();
    const double oneMs = kRate / 1000.0;
    EXPECT_GE(start, earliest - oneMs);
    EXPECT_LE(start, latest + oneMs);
    EXPECT_EQ(take.value("trackLayout"),
              QStringLiteral("0:%1,%2:%3").arg(-start).arg(start).arg(samples.size()));
    // The device's 40 ms were measured: a take placed by when its sound
    // arrived would land that much late.
    EXPECT_GE(take.value("latencyUs").toLongLong(), (kLatencyMs - 1) * 1000);
}

TEST_F(DubbingE2eTest, AgainMakesAnotherTrackOrReplacesTheMarkedStretch) {
    const State first = recordTake(QStringLiteral("0"), 30000);
    const State second = recordTake(QStringLiteral("0"), 30000);
    EXPECT_EQ(second.value("tracks"), "2");
    EXPECT_EQ(second.value("track"), "1");
    EXPECT_EQ(QFileInfo(second.value("file")).fileName(), "Take 2.wav");

    // Punched into the first take's track between frames 0 and 10 (0.4 s
    // at the empty project's 25 fps): the stretch the third take covers there
    // is replaced, the rest of the first take stays.
    const State third = recordTake(QStringLiteral("0 punch 0 0 10"), 30000);
    EXPECT_EQ(third.value("track"), "0");
    EXPECT_EQ(third.value("tracks"), "2");
    const qint64 at = third.value("startSample").toLongLong();
    const qint64 firstStart = first.value("startSample").toLongLong();
    const qint64 firstEnd = firstStart + first.value("frames").toLongLong();
    ASSERT_LT(at, 19200);
    const qint64 punchEnd = std::min<qint64>(19200, at + third.value("frames").toLongLong());
    QStringList expected;
    const qint64 lead = std::min(at, firstStart);  // silence before either take
    if (lead > 0) expected << QStringLiteral("0:%1").arg(-lead);
    if (firstStart < at) expected << QStringLiteral("%1:%2").arg(firstStart).arg(at - firstStart);
    expected << QStringLiteral("%1:%2").arg(at).arg(punchEnd - at);
    if (firstEnd > punchEnd)
        expected << QStringLiteral("%1:%2").arg(punchEnd).arg(firstEnd - punchEnd);
    EXPECT_EQ(third.value("trackLayout"), expected.join(','));

    // The first take's track made music instead (it drops under the second).
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.duck 0 music 9 150")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.duck 9 music")),
              QStringList{QStringLiteral("Ducking is set on an audio track.")});
}

TEST_F(DubbingE2eTest, PunchPlaysFromALittleBeforeItsInMark) {
    openMovieProject();
    // Frames 100..110 of the movie's sound track; one second (25 frames) of
    // the project is heard first.
    State monitor;
    const State take = recordTake(QStringLiteral("0 punch 1 100 110"), 90000, &monitor);
    EXPECT_EQ(take.value("track"), "1");
    EXPECT_EQ(take.value("playFromFrame"), "75");
    EXPECT_EQ(take.value("byHeardSound"), "1");
    EXPECT_GE(monitor.value("shown").toLongLong(), 75);
    const qint64 at = take.value("startSample").toLongLong();
    EXPECT_GE(at, 75 * 1920 - kRate / 1000);
    EXPECT_LT(at, 100 * 1920);
    // Only the marked stretch holds the take; the movie's sound is around it.
    const QStringList layout = take.value("trackLayout").split(',');
    ASSERT_EQ(layout.size(), 3) << take.value("trackLayout").toStdString();
    EXPECT_EQ(layout[0], QStringLiteral("0:%1").arg(100 * 1920));
    EXPECT_EQ(layout[1], QStringLiteral("%1:%2").arg(100 * 1920).arg(10 * 1920));
    EXPECT_EQ(layout[2], QStringLiteral("%1:%2").arg(110 * 1920).arg(140 * 1920));
}

// Space or Esc, wherever the focus is, stops the take and the playback,
// and the take lands.
class DubbingStopKeyE2eTest : public DubbingE2eTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(DubbingStopKeyE2eTest, StopsTheTakeAndThePlayback) {
    openMovieProject();
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.record 0")), QStringList{QStringLiteral("1")});
    ASSERT_TRUE(app_->waitForState(
        QStringLiteral("dubbing.state"),
        [&](const State& s) { return s.value("recordedFrames").toInt() >= 20000; }, kDeadlineMs));
    EXPECT_EQ(app_->command(QStringLiteral("trackdesk.key ") + QLatin1String(GetParam())),
              QStringList{QStringLiteral("1")});
    State s;
    EXPECT_TRUE(app_->waitForState(
        QStringLiteral("dubbing.state"),
        [](const State& st) { return st.value("state") == "idle"; }, kDeadlineMs, &s));
    EXPECT_EQ(s.value("takes"), "1") << s.value("message").toStdString();
    EXPECT_EQ(s.value("tracks"), "3");
    EXPECT_TRUE(app_->waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& st) { return st.value("playing") == "0"; }, kDeadlineMs));
}

INSTANTIATE_TEST_SUITE_P(Keys, DubbingStopKeyE2eTest, ::testing::Values("Space", "Esc"));

// Audio > Ducking…: the movie's sound made music under the take's voice
// track, 18 dB over 120 ms ramps, in one undo step that the saved project
// keeps.
TEST_F(DubbingE2eTest, DuckingDialogSetsVoiceAndMusicInOneUndoStep) {
    openMovieProject();
    recordTake(QStringLiteral("0"), 30000);
    const QString png = dir_.filePath(QStringLiteral("ducking_dialog.png"));
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.duckingDialog ") + png),
              QStringList{QStringLiteral("1")});
    EXPECT_TRUE(QFileInfo::exists(png));
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.duckingApply 1=music 2=voice 75 120")),
              QStringList{QStringLiteral("1")});  // the box holds 60 dB at most
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.duckingDialog")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.duckingApply 1=music 2=voice 18 120")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(app_->state(QStringLiteral("trackdesk.project")).value("undo"), "Ducking");
    const QString saved = dir_.filePath(QStringLiteral("ducked.otio"));
    ASSERT_EQ(app_->command(QStringLiteral("trackdesk.saveAs ") + saved),
              QStringList{QStringLiteral("1")});
    const auto project = orxt::loadProject(saved);
    ASSERT_TRUE(project);
    EXPECT_EQ(orxt::duckingOf(project.value().track(1)),
              (orxt::Ducking{orxt::DuckRole::Music, 18, 120}));
    EXPECT_EQ(orxt::duckingOf(project.value().track(2)),
              (orxt::Ducking{orxt::DuckRole::Voice, 18, 120}));
    // Each OK was one undo step over both tracks.
    app_->command(QStringLiteral("trackdesk.edit undo"));
    EXPECT_EQ(app_->state(QStringLiteral("trackdesk.project")).value("undo"), "Ducking");
    app_->command(QStringLiteral("trackdesk.edit undo"));
    ASSERT_EQ(app_->command(QStringLiteral("trackdesk.save")), QStringList{QStringLiteral("1")});
    const auto undone = orxt::loadProject(saved);
    ASSERT_TRUE(undone);
    EXPECT_EQ(orxt::duckingOf(undone.value().track(1)), orxt::Ducking());
    EXPECT_EQ(orxt::duckingOf(undone.value().track(2)).role, orxt::DuckRole::Voice);
    EXPECT_EQ(orxt::duckingOf(undone.value().track(2)).amountDb, 12);
}

// Every file under the folder, found anywhere below it.
QStringList wavFilesUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("*.wav")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    return found;
}

TEST_F(DubbingE2eTest, RecordDialogShowsTheDevicesAndTheMeter) {
    const QString png = dir_.filePath(QStringLiteral("record_dialog.png"));
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.dialog ") + png),
              QStringList{QStringLiteral("1")});
    EXPECT_TRUE(QFileInfo::exists(png));
    // The meter moves before any take: the device is open for the level
    // alone (the signal's first beep comes half a second in) and nothing is
    // written.
    State s;
    EXPECT_TRUE(app_->waitForState(
        QStringLiteral("dubbing.state"),
        [](const State& st) { return st.value("meterLoudest").toDouble() > 0.3; }, kDeadlineMs,
        &s));
    EXPECT_EQ(s.value("showingLevel"), "1");
    EXPECT_EQ(s.value("state"), "idle");
    EXPECT_EQ(s.value("recordedFrames"), "0");
    EXPECT_EQ(wavFilesUnder(dir_.path()), QStringList());
    const QString copy = qEnvironmentVariable("ORX_DUBBING_SCREENSHOT");
    if (!copy.isEmpty()) {
        EXPECT_TRUE(app_->command(QStringLiteral("dubbing.dialog ") + png).value(0) == "1");
        QFile::remove(copy);
        QFile::copy(png, copy);
    }
    // Another device is opened in its place, and its level shown.
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.input 0")), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(app_->waitForState(
        QStringLiteral("dubbing.state"),
        [](const State& st) {
            return st.value("showingLevel") == "1" && st.value("meterLoudest").toDouble() > 0.3;
        },
        kDeadlineMs, &s));
    // A take then records from the device the meter had open.
    const State take = recordTake(QStringLiteral("0"), 30000);
    EXPECT_EQ(take.value("frames").toLongLong(), wavSamples(take.value("file")).size());
    EXPECT_TRUE(app_->waitForState(
        QStringLiteral("dubbing.state"),
        [](const State& st) { return st.value("showingLevel") == "1"; }, kDeadlineMs));
}

// A device that cannot be opened says why in the dialog.
TEST(DubbingDeviceE2eTest, ADeviceThatFailsSaysWhyInTheDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppSession::Options options;
    options.environment << QStringLiteral("ORX_WAVEIN_DEVICE=orxfeed:FILE=") +
                               dir.filePath(QStringLiteral("missing.raw"))
                        << QStringLiteral("ALSA_CONFIG_PATH=") +
                               qEnvironmentVariable("ORX_CAPTURE_ALSA_PATH")
                        << QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data"));
    AppSession app(options);
    ASSERT_TRUE(app.started());
    EXPECT_EQ(app.command(QStringLiteral("dubbing.dialog")), QStringList{QStringLiteral("1")});
    State s;
    EXPECT_TRUE(app.waitForState(
        QStringLiteral("dubbing.state"),
        [](const State& st) {
            return st.value("dialogStatus")
                .startsWith(QStringLiteral("The level cannot be shown: "));
        },
        kDeadlineMs, &s))
        << s.value("dialogStatus").toStdString();
    EXPECT_EQ(s.value("showingLevel"), "0");
}

}  // namespace
