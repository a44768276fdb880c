// A/V sync as the listener and the viewer meet it: the real program plays a
// movie of tone bursts on the virtual sound device, paced in real time with a
// buffer of its own (the latency a sound card adds). The device records when
// each sample is heard and the program when each frame reached the screen,
// both on the steady clock. The frame on screen when a burst starts to be
// heard must be that burst's frame, within one frame interval plus 10 ms; and
// the bursts' frames must appear with their sound, off by half an interval
// plus 10 ms at most in the median: a clock that is off shifts every burst
// alike, while a frame that a busy machine shows late shifts one.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app_session.h"
#include "device_record.h"

namespace {

constexpr int kDeadlineMs = 60000;
// av_bursts.mp4: a 1 kHz burst at half scale from the start of these frames.
const std::vector<int> kBurstFrames{30, 60, 90, 120};
constexpr int kLastBurstEndMs = 4067;
// Well above the coder's noise around an onset, well below the burst's peak.
constexpr int kBurstThreshold = 4000;
constexpr int kRate = 48000;
// Between bursts the movie is silent for almost a second.
constexpr int64_t kQuietBeforeBurst = kRate / 10;
constexpr int64_t kSlackNs = 10 * 1000 * 1000;

using State = QMap<QString, QString>;

struct ShownFrame {
    int index;
    int64_t atNs;
};

std::vector<ShownFrame> parseShownFrames(const QStringList& items) {
    std::vector<ShownFrame> frames;
    for (const QString& item : items) {
        const int colon = item.indexOf(':');
        if (colon > 0)
            frames.push_back({item.left(colon).toInt(), item.mid(colon + 1).toLongLong()});
    }
    return frames;
}

// When `frame` (or, had it been skipped, the first frame after it) reached the screen.
int64_t shownAt(const std::vector<ShownFrame>& frames, int frame) {
    for (const ShownFrame& f : frames)
        if (f.index >= frame) return f.atNs;
    return -1;
}

// The frame on screen at `atNs`; -1 before the first.
int frameOnScreen(const std::vector<ShownFrame>& frames, int64_t atNs) {
    int index = -1;
    for (const ShownFrame& f : frames)
        if (f.atNs <= atNs) index = f.index;
    return index;
}

class AvSyncE2eTest : public ::testing::TestWithParam<int> {};

TEST_P(AvSyncE2eTest, FrameOnScreenWhenABurstIsHeardIsTheBurstsFrame) {
    const int latencyMs = GetParam();
    QTemporaryDir recordDir;
    ASSERT_TRUE(recordDir.isValid());
    const QString record = recordDir.filePath(QStringLiteral("device.raw"));
    AppSession::Options options;
    options.device = QStringLiteral("virtual");
    options.environment << QStringLiteral("ORX_WAVEOUT_SPEED=1")
                        << QStringLiteral("ORX_WAVEOUT_LATENCY_MS=%1").arg(latencyMs)
                        << QStringLiteral("ORX_WAVEOUT_RECORD=") + record;
    AppSession app(options);
    ASSERT_TRUE(app.started());
    const QString movie = mediaFile(QStringLiteral("av_bursts.mp4"));
    ASSERT_TRUE(QFile::exists(movie));
    app.command(QStringLiteral("loadProject ") + movie);
    State st;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) { return s.value("loaded") == "1" && s.value("pictureShown") == "1"; },
        kDeadlineMs, &st));
    const double fps = st.value("fps").toDouble();
    ASSERT_NEAR(fps, 30.0, 0.01);
    app.command(QStringLiteral("trackdesk.play"));
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) {
            return s.value("silent") == "0" && s.value("position").toInt() > kLastBurstEndMs + 300;
        },
        kDeadlineMs, &st))
        << "silent=" << st.value("silent").toStdString()
        << " position=" << st.value("position").toStdString();
    app.command(QStringLiteral("trackdesk.pause"));
    const std::vector<ShownFrame> shown =
        parseShownFrames(app.command(QStringLiteral("trackdesk.shownFrames")));
    ASSERT_EQ(app.quit(), 0);

    DeviceRecord device;
    ASSERT_TRUE(device.load(record));
    const std::vector<int64_t> onsets = device.onsets(kBurstThreshold, kQuietBeforeBurst);
    ASSERT_EQ(onsets.size(), kBurstFrames.size());
    ASSERT_FALSE(shown.empty());

    const double intervalNs = 1e9 / fps;
    std::vector<int64_t> appearedAfterSound;
    for (size_t i = 0; i < onsets.size(); ++i) {
        const int frame = kBurstFrames[i];
        const int64_t heard = device.heardNs(onsets[i]);
        const int onScreen = frameOnScreen(shown, heard);
        const int64_t appeared = shownAt(shown, frame);
        ASSERT_GE(appeared, 0) << "frame " << frame << " never reached the screen";
        // Positive: the picture comes after the sound.
        appearedAfterSound.push_back(appeared - heard);
        std::printf(
            "latency %d ms: burst of frame %d heard, frame %d on screen; frame %d appeared "
            "%+.1f ms from its sound\n",
            latencyMs, frame, onScreen, frame, appearedAfterSound.back() / 1e6);
        EXPECT_LE(std::abs(onScreen - frame) * intervalNs, intervalNs + kSlackNs)
            << "burst of frame " << frame << " heard while frame " << onScreen << " was on screen";
    }
    std::sort(appearedAfterSound.begin(), appearedAfterSound.end());
    const size_t n = appearedAfterSound.size();
    const double medianNs = (appearedAfterSound[(n - 1) / 2] + appearedAfterSound[n / 2]) / 2.0;
    std::printf("latency %d ms: the bursts' frames appeared %+.1f ms from their sound (median)\n",
                latencyMs, medianNs / 1e6);
    EXPECT_LE(std::abs(medianNs), intervalNs / 2 + kSlackNs);
}

// With the buffer of a real sound card, and without one.
INSTANTIATE_TEST_SUITE_P(DeviceLatencies, AvSyncE2eTest, ::testing::Values(250, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Latency" + std::to_string(info.param) + "ms";
                         });

}  // namespace
