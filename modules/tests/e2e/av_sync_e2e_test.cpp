// A/V sync as the listener and the viewer meet it: the real program plays a
// movie of tone bursts on the virtual sound device, paced in real time with a
// buffer of its own (the latency a sound card adds). The device records when
// each sample is heard and the program when each frame reached the screen,
// both on the steady clock. Around each burst the frames must reach the
// screen with its sound: the frame on screen when the burst starts to be heard
// is the burst's frame within one frame interval plus 10 ms; and in the median
// over the bursts within half an interval plus 10 ms.
//
// Each burst is measured over the frames around it (each held against the
// time it is due, given when the burst is heard), so that one frame a busy
// machine drops or shows late (two cores shared with builds, a sanitizer's
// slower code) does not count as the clock being off; and one burst in the
// run may miss the mark, as when the machine held the whole program up just
// then. A clock that is off moves every burst alike.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "app_session.h"
#include "device_record.h"

namespace {

constexpr int kDeadlineMs = 60000;
// tone_bursts.mp4: a 1 kHz burst at half scale from the start of these frames.
const std::vector<int> kBurstFrames{30, 45, 60, 75, 90, 105, 120};
constexpr int kLastBurstEndMs = 4067;
// The strip of thumbnails the editor makes of a movie once it is open.
constexpr int kThumbnails = 10;
// Well above the coder's noise around an onset, well below the burst's peak.
constexpr int kBurstThreshold = 4000;
constexpr int kRate = 48000;
// Between bursts the movie is silent for more than 0.4 s.
constexpr int64_t kQuietBeforeBurst = kRate / 10;
constexpr int64_t kSlackNs = 10 * 1000 * 1000;

// The sanitized program, and any program under glibc's debug allocator,
// decodes 5-20 times slower than this build does.
bool slowDecoding() {
#ifdef ORX_SANITIZED
    return true;
#else
    return qEnvironmentVariableIsSet("MALLOC_PERTURB_");
#endif
}

// The frames either side of a burst's frame that measure the picture there.
constexpr int kFramesAround = 3;

using State = QMap<QString, QString>;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return (values[(n - 1) / 2] + values[n / 2]) / 2;
}

// How far the frames around a burst (`around` frames either side) came after
// the time each was due, given that the burst of `frame` was heard at
// `heardNs`: the median over those that reached the screen, or nothing when
// fewer than two did.
std::optional<double> frameOffsetAround(const std::vector<ShownFrame>& frames, int frame,
                                        int64_t heardNs, double intervalNs, int around) {
    std::vector<double> offsets;
    for (const ShownFrame& f : frames) {
        if (std::abs(f.index - frame) > around) continue;
        offsets.push_back(f.atNs - (heardNs + (f.index - frame) * intervalNs));
    }
    if (offsets.size() < 2) return std::nullopt;
    return median(offsets);
}

// The frame on screen at `atNs` and since when; index -1 before the first.
ShownFrame frameOnScreen(const std::vector<ShownFrame>& frames, int64_t atNs) {
    ShownFrame on{-1, 0};
    for (const ShownFrame& f : frames)
        if (f.atNs <= atNs) on = f;
    return on;
}

// The device's record of a run, in a folder of the test's own.
QString recordIn(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("device.raw")); }

// The program on a virtual sound device that plays in real time with
// latencyMs of buffer of its own, recording into `dir`, with `movie` open and
// its thumbnails made (their decoding is no part of playback); null when that
// failed.
std::unique_ptr<AppSession> openOnRealTimeDevice(const QTemporaryDir& dir, int latencyMs,
                                                 const char* movie, State* st) {
    auto app = std::make_unique<AppSession>(AppSession::onRealTimeDevice(recordIn(dir), latencyMs));
    const QString path = mediaFile(QString::fromLatin1(movie));
    if (!dir.isValid() || !app->started() || !QFile::exists(path)) return nullptr;
    app->command(QStringLiteral("loadProject ") + path);
    const bool open = app->waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) {
            return s.value("loaded") == "1" && s.value("pictureShown") == "1" &&
                   s.value("thumbnails").toInt() == kThumbnails;
        },
        kDeadlineMs, st);
    return open ? std::move(app) : nullptr;
}

std::unique_ptr<AppSession> openToneBursts(const QTemporaryDir& dir, int latencyMs, State* st) {
    return openOnRealTimeDevice(dir, latencyMs, "tone_bursts.mp4", st);
}

// What a run left: the frames it showed, the device's record and the burst
// onsets in it.
struct RunRecord {
    std::vector<ShownFrame> shown;
    DeviceRecord device;
    std::vector<int64_t> onsets;
};

// Pauses, takes the frames shown, ends the program and reads the record.
void finishRun(AppSession& app, const QString& record, RunRecord* run) {
    app.command(QStringLiteral("trackdesk.pause"));
    run->shown = parseShownFrames(app.command(QStringLiteral("trackdesk.shownFrames")));
    ASSERT_EQ(app.quit(), 0);
    ASSERT_TRUE(run->device.load(record));
    run->onsets = run->device.onsets(kBurstThreshold, kQuietBeforeBurst);
}

class AvSyncE2eTest : public ::testing::TestWithParam<int> {};

TEST_P(AvSyncE2eTest, FrameOnScreenWhenABurstIsHeardIsTheBurstsFrame) {
    const int latencyMs = GetParam();
    QTemporaryDir recordDir;
    State st;
    const std::unique_ptr<AppSession> session = openToneBursts(recordDir, latencyMs, &st);
    ASSERT_TRUE(session);
    AppSession& app = *session;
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
    RunRecord run;
    ASSERT_NO_FATAL_FAILURE(finishRun(app, recordIn(recordDir), &run));
    const std::vector<ShownFrame>& shown = run.shown;
    const DeviceRecord& device = run.device;
    const std::vector<int64_t>& onsets = run.onsets;
    ASSERT_EQ(onsets.size(), kBurstFrames.size());
    ASSERT_FALSE(shown.empty());

    const double intervalNs = 1e9 / fps;
    std::vector<double> offsets;
    int missed = 0;
    for (size_t i = 0; i < onsets.size(); ++i) {
        const int frame = kBurstFrames[i];
        const int64_t heard = device.heardNs(onsets[i]);
        const ShownFrame onScreen = frameOnScreen(shown, heard);
        const std::optional<double> offset =
            frameOffsetAround(shown, frame, heard, intervalNs, kFramesAround);
        ASSERT_TRUE(offset) << "the picture did not play around frame " << frame;
        offsets.push_back(*offset);
        // Positive: the picture comes after the sound.
        std::printf(
            "latency %d ms: burst of frame %d heard while frame %d was on screen (for %.1f ms); "
            "the frames around it came %+.1f ms after their time\n",
            latencyMs, frame, onScreen.index, (heard - onScreen.atNs) / 1e6, *offset / 1e6);
        if (std::abs(*offset) > intervalNs + kSlackNs) ++missed;
    }
    EXPECT_LE(missed, 1) << "bursts whose frames came more than an interval plus 10 ms off";
    const double medianNs = median(offsets);
    std::printf(
        "latency %d ms: the frames came %+.1f ms after their sound (median of the bursts)\n",
        latencyMs, medianNs / 1e6);
    EXPECT_LE(std::abs(medianNs), intervalNs / 2 + kSlackNs);
}

// With the buffer of a real sound card, and without one.
INSTANTIATE_TEST_SUITE_P(DeviceLatencies, AvSyncE2eTest, ::testing::Values(250, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Latency" + std::to_string(info.param) + "ms";
                         });

// The first frame of a playback reaches the screen with its sound, not before
// it while the device's buffer fills: started by Play, and on the release of
// a drag while playing. The burst of frame 30 is the first sound heard after
// the start; each frame is due when the sound of its start is heard, the
// first one when the sound of the start position is.
struct PlaybackStart {
    const char* name;
    bool drag;  // else Play from the paused position
};

void PrintTo(const PlaybackStart& c, std::ostream* os) { *os << c.name; }

class FirstFrameAvSyncE2eTest : public ::testing::TestWithParam<PlaybackStart> {};

TEST_P(FirstFrameAvSyncE2eTest, ComesWithItsSound) {
    constexpr int kLatencyMs = 250;
    constexpr int kBurstFrame = 30;
    QTemporaryDir recordDir;
    State st;
    const std::unique_ptr<AppSession> session = openToneBursts(recordDir, kLatencyMs, &st);
    ASSERT_TRUE(session);
    AppSession& app = *session;
    const double intervalNs = 1e9 / st.value("fps").toDouble();
    const auto positionAbove = [&](int ms) {
        return app.waitForState(
            QStringLiteral("trackdesk.state"),
            [ms](const State& s) { return s.value("position").toInt() > ms; }, kDeadlineMs);
    };
    if (GetParam().drag) {
        app.command(QStringLiteral("trackdesk.play"));
        ASSERT_TRUE(positionAbove(200));
        ASSERT_EQ(app.command(QStringLiteral("trackdesk.timeline press 0.1")).value(0), "1");
        app.command(QStringLiteral("trackdesk.timeline move 0.15"));
        app.command(QStringLiteral("trackdesk.timeline release 0.18"));
    } else {
        app.command(QStringLiteral("trackdesk.seek 900"));
        app.command(QStringLiteral("trackdesk.play"));
    }
    // Read before the device's buffer has filled, while the clock waits there.
    const int startMs = app.state(QStringLiteral("trackdesk.state")).value("position").toInt();
    ASSERT_TRUE(positionAbove(1300));
    RunRecord run;
    ASSERT_NO_FATAL_FAILURE(finishRun(app, recordIn(recordDir), &run));
    const std::vector<ShownFrame>& shown = run.shown;
    const DeviceRecord& device = run.device;
    const std::vector<int64_t>& onsets = run.onsets;
    ASSERT_FALSE(onsets.empty());
    ASSERT_GE(shown.size(), 2u);
    ASSERT_LT(shown[0].index, kBurstFrame);
    // When the sound of movie time ms is heard; frame i starts at i * frameMs.
    const double burstHeardNs = device.heardNs(onsets.front());
    const double frameMs = intervalNs / 1e6;
    const auto heardAt = [&](double ms) {
        return burstHeardNs + (ms - kBurstFrame * frameMs) * 1e6;
    };
    const double firstDueMs = std::max<double>(startMs, shown[0].index * frameMs);
    const double firstOffsetNs = shown[0].atNs - heardAt(firstDueMs);
    const double nextOffsetNs = shown[1].atNs - heardAt(shown[1].index * frameMs);
    // Positive: the picture comes after its sound.
    std::printf(
        "%s from %d ms: the first frame (%d) came %+.1f ms after its sound, the next (%d) %+.1f "
        "ms\n",
        GetParam().name, startMs, shown[0].index, firstOffsetNs / 1e6, shown[1].index,
        nextOffsetNs / 1e6);
    // Where decoding is many times slower (the sanitizers, glibc's debug
    // allocator filling every block the decoder allocates) the first picture
    // after a seek may come a few intervals after its sound. Before its sound
    // (the sound lost on the way) only the debug allocator's old allowance.
    const double strictNs = intervalNs + kSlackNs;
    const double slowNs = 3.0 * intervalNs + kSlackNs;
    const double lateNs = slowDecoding() ? slowNs : strictNs;
    const double earlyNs = qEnvironmentVariableIsSet("MALLOC_PERTURB_") ? slowNs : strictNs;
    EXPECT_LE(firstOffsetNs, lateNs);
    EXPECT_GE(firstOffsetNs, -earlyNs);
    EXPECT_LE(nextOffsetNs, lateNs);
    EXPECT_GE(nextOffsetNs, -earlyNs);
}

INSTANTIATE_TEST_SUITE_P(Starts, FirstFrameAvSyncE2eTest,
                         ::testing::Values(PlaybackStart{"Play", false},
                                           PlaybackStart{"DragWhilePlaying", true}),
                         [](const ::testing::TestParamInfo<PlaybackStart>& info) {
                             return info.param.name;
                         });

// Loop playback wraps from the last frame to the first as from one frame to
// the next: the first frame follows the last as soon as any frame of the run
// follows the one before (a busy machine delays some), and the movie's tone
// (sample.mp4: 440 Hz throughout) never falls silent around the wrap.
TEST(LoopAvSyncE2eTest, TheWrapHoldsNeitherThePictureNorTheSound) {
    // Samples this close to 0 count as silence; the tone's peak is far above.
    constexpr int kSilence = 64;
    constexpr int64_t kLongestQuiet = kRate * 5 / 1000;
    constexpr int64_t kAroundWrapNs = 300 * 1000 * 1000;
    QTemporaryDir recordDir;
    State st;
    const std::unique_ptr<AppSession> session =
        openOnRealTimeDevice(recordDir, 250, "sample.mp4", &st);
    ASSERT_TRUE(session);
    AppSession& app = *session;
    const double intervalNs = 1e9 / st.value("fps").toDouble();
    const int duration = st.value("duration").toInt();
    app.command(QStringLiteral("trackdesk.loop 1"));
    app.command(QStringLiteral("trackdesk.seek %1").arg(duration - 600));
    app.command(QStringLiteral("trackdesk.play"));
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) {
            const int at = s.value("position").toInt();
            return s.value("playing") == "1" && at > 600 && at < 5000;
        },
        kDeadlineMs));
    RunRecord run;
    ASSERT_NO_FATAL_FAILURE(finishRun(app, recordIn(recordDir), &run));

    size_t wrap = 0;
    double longestStepNs = 0;
    for (size_t i = 1; i < run.shown.size(); ++i) {
        const double gapNs = run.shown[i].atNs - run.shown[i - 1].atNs;
        if (run.shown[i].index < run.shown[i - 1].index) {
            EXPECT_EQ(wrap, 0u) << "a second wrap";
            wrap = i;
        } else {
            longestStepNs = std::max(longestStepNs, gapNs);
        }
    }
    ASSERT_GT(wrap, 0u) << "no wrap";
    const ShownFrame first = run.shown[wrap];
    const double wrapNs = first.atNs - run.shown[wrap - 1].atNs;
    std::printf("wrap: frame %d %.1f ms after frame %d; other frames at most %.1f ms apart\n",
                first.index, wrapNs / 1e6, run.shown[wrap - 1].index, longestStepNs / 1e6);
    EXPECT_LE(first.index, 1);
    // The first frame is decoded while the last one shows; on a busy machine
    // that decode can outlast the last frame's interval, and the wrap then
    // goes on to frame 1 in its own time: one frame, never a stall.
    double allowedNs = first.index == 0 ? std::max(intervalNs, longestStepNs) + kSlackNs
                                        : std::max(2 * intervalNs, longestStepNs) + kSlackNs;
    // Sanitized builds and glibc's debug allocator decode 5-20 times slower:
    // there the wrap only must not stall as a stop and a new start did (450 ms).
    if (slowDecoding()) allowedNs = std::max(allowedNs, 5 * intervalNs);
    EXPECT_LE(wrapNs, allowedNs);

    const std::vector<int16_t>& s = run.device.samples();
    int64_t heard = 0, quiet = 0, longestQuiet = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(run.device.heardNs(int64_t(i)) - first.atNs) > kAroundWrapNs) continue;
        ++heard;
        quiet = std::abs(int(s[i])) > kSilence ? 0 : quiet + 1;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    std::printf("around the wrap: %.1f ms of sound, longest quiet %.1f ms\n",
                heard * 1000.0 / kRate, longestQuiet * 1000.0 / kRate);
    EXPECT_GE(heard, kRate * 2 * kAroundWrapNs / 1000000000 * 9 / 10);
    EXPECT_LE(longestQuiet, kLongestQuiet);
}

}  // namespace
