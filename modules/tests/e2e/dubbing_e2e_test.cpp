// Recording a voice over the project in the real program: the capture
// device reads a signal of beeps at known samples (ALSA's file plugin,
// platform/winport/tests/capture_feed.conf) and hands each frame out 40 ms
// after it counts as captured, as a sound card's buffer does. While the
// project plays from the playhead the take is recorded; it lands on a new
// audio track where the device captured it (within 1 ms, the latency
// compensated), holds the signal sample for sample, and the next take goes
// onto another track or replaces the stretch between two marks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <vector>

#include "app_session.h"

namespace {

constexpr int kDeadlineMs = 20000;
constexpr int kRate = 48000;
constexpr int kLatencyMs = 40;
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
        options.environment << QStringLiteral("ORX_WAVEIN_DEVICE=orxfeed:FILE=") + signal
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

    // Records until the take holds `frames`, stops, and returns the state.
    State recordTake(const QString& arguments, int frames) {
        EXPECT_EQ(app_->command(QStringLiteral("dubbing.record ") + arguments),
                  QStringList{QStringLiteral("1")});
        const int takes = app_->state(QStringLiteral("dubbing.state")).value("takes").toInt();
        EXPECT_TRUE(app_->waitForState(
            QStringLiteral("dubbing.state"),
            [&](const State& s) { return s.value("recordedFrames").toInt() >= frames; },
            kDeadlineMs));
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
    const State take = recordTake(QStringLiteral("0"), 110000);
    EXPECT_EQ(take.value("state"), "idle");
    EXPECT_EQ(take.value("tracks"), "1");
    EXPECT_EQ(take.value("track"), "0");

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

TEST_F(DubbingE2eTest, RecordDialogShowsTheDevicesAndTheMeter) {
    const QString png = dir_.filePath(QStringLiteral("record_dialog.png"));
    EXPECT_EQ(app_->command(QStringLiteral("dubbing.dialog ") + png),
              QStringList{QStringLiteral("1")});
    EXPECT_TRUE(QFileInfo::exists(png));
    const QString copy = qEnvironmentVariable("ORX_DUBBING_SCREENSHOT");
    if (!copy.isEmpty()) {
        QFile::remove(copy);
        QFile::copy(png, copy);
    }
}

}  // namespace
