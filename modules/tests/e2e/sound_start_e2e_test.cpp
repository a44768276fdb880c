// The sound of the first playback after a movie opens is continuous from its
// first sample: the device opens with that playback, empty, and takes what it
// is given as fast as it can until its buffer is full. Each run is a program
// of its own that opens sample.mp4 (440 Hz throughout), plays it for more than
// a second and pauses; between the first and the last sound it hears, the
// device's record must hold no silence longer than 5 ms (silence the sink
// plays when its queue runs dry) and, on the virtual device, no break in time
// either (the device itself running dry). Runs are counted, not timed: every
// run must be whole.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "app_session.h"
#include "device_record.h"

namespace {

constexpr int kDeadlineMs = 60000;
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kRuns = 4;
// Samples this close to 0 count as silence; the tone's peak is far above.
constexpr int kSilence = 64;
// The longest quiet, or break between blocks, that is not a gap.
constexpr int64_t kGapSamples = kRate * 5 / 1000;
constexpr int64_t kGapNs = 5 * 1000 * 1000;
// Played for this long before the pause.
constexpr int kPlayedMs = 1500;

using State = QMap<QString, QString>;

// The sound device of a run: each with a buffer of its own, as a sound card
// has, so that the device's thread waking late on a busy machine is no break.
struct Device {
    const char* name;
    // The virtual device paced in real time with a buffer of this many ms,
    // which records when each block is heard; -1: ALSA's file PCM, paced in
    // real time by the device layer, which records the samples alone.
    int virtualLatencyMs;
};

void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

// The longest quiet and the longest break in time (0 without times) between
// the first and the last sound of a record.
struct Continuity {
    int64_t soundSamples = 0;
    int64_t longestQuiet = 0;
    int64_t quietAt = 0;  // where the longest quiet starts, after the first sound
    int64_t longestBreakNs = 0;
    int64_t breakAt = 0;  // where the longest break is, after the first sound
};

Continuity measure(const std::vector<int16_t>& s, const DeviceRecord* timed) {
    Continuity c;
    int64_t first = -1, last = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(int(s[i])) <= kSilence) continue;
        if (first < 0) first = int64_t(i);
        last = int64_t(i);
    }
    if (first < 0) return c;
    c.soundSamples = last - first + 1;
    int64_t quiet = 0;
    for (int64_t i = first; i <= last; ++i) {
        quiet = std::abs(int(s[size_t(i)])) > kSilence ? 0 : quiet + 1;
        if (quiet > c.longestQuiet) {
            c.longestQuiet = quiet;
            c.quietAt = i + 1 - quiet - first;
        }
    }
    if (!timed) return c;
    // Each sample is due one sample after the one before it.
    for (int64_t i = first + 1; i <= last; ++i) {
        const int64_t due = timed->heardNs(i - 1) + 1000000000LL / kRate;
        if (timed->heardNs(i) - due > c.longestBreakNs) {
            c.longestBreakNs = timed->heardNs(i) - due;
            c.breakAt = i - first;
        }
    }
    return c;
}

class SoundStartE2eTest : public ::testing::TestWithParam<Device> {};

TEST_P(SoundStartE2eTest, FirstPlaybackAfterOpeningHasNoGap) {
    const Device device = GetParam();
    int gapped = 0;
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir recordDir;
        ASSERT_TRUE(recordDir.isValid());
        const QString virtualRecord = recordDir.filePath(QStringLiteral("device.raw"));
        AppSession app(device.virtualLatencyMs >= 0
                           ? AppSession::onRealTimeDevice(virtualRecord, device.virtualLatencyMs)
                           : AppSession::Options{});
        ASSERT_TRUE(app.started());
        const QString movie = mediaFile(QStringLiteral("sample.mp4"));
        ASSERT_TRUE(QFile::exists(movie));
        app.command(QStringLiteral("loadProject ") + movie);
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& s) {
                return s.value("loaded") == "1" && s.value("pictureShown") == "1";
            },
            kDeadlineMs));
        app.command(QStringLiteral("trackdesk.play"));
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& s) { return s.value("position").toInt() > kPlayedMs; }, kDeadlineMs));
        app.command(QStringLiteral("trackdesk.pause"));
        ASSERT_EQ(app.quit(), 0);

        Continuity c;
        if (device.virtualLatencyMs >= 0) {
            DeviceRecord record;
            ASSERT_TRUE(record.load(virtualRecord));
            c = measure(record.samples(), &record);
        } else {
            c = measure(firstChannelOfRaw(app.path(AppSession::kRecording), kChannels), nullptr);
        }
        std::printf(
            "%s, run %d: %.1f ms of sound, longest quiet %.1f ms (%.1f ms in), longest break %.1f "
            "ms (%.1f ms in)\n",
            device.name, run, c.soundSamples * 1000.0 / kRate, c.longestQuiet * 1000.0 / kRate,
            c.quietAt * 1000.0 / kRate, c.longestBreakNs / 1e6, c.breakAt * 1000.0 / kRate);
        EXPECT_GT(c.soundSamples, int64_t(kRate) * kPlayedMs / 1000) << "run " << run;
        if (c.longestQuiet > kGapSamples || c.longestBreakNs > kGapNs) ++gapped;
    }
    std::printf("%s: %d of %d first playbacks with a gap\n", device.name, gapped, kRuns);
    EXPECT_EQ(gapped, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, SoundStartE2eTest,
                         ::testing::Values(Device{"VirtualWithBuffer", 250},
                                           Device{"AlsaFile", -1}),
                         [](const ::testing::TestParamInfo<Device>& info) {
                             return info.param.name;
                         });

}  // namespace
