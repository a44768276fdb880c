// Pause takes effect within a frame interval of the key: the real program
// plays sample.mp4 (440 Hz throughout) on the virtual sound device, paced in
// real time with a buffer of 250 ms as a sound card has, and the K key
// pauses it; the last sound the device's record holds must be heard no later
// than one frame interval (plus the 5 ms fade that keeps the stop from
// clicking) after the key was sent. Several pauses a run, the worst counts.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app_session.h"
#include "device_record.h"

namespace {

constexpr int kDeadlineMs = 60000;
constexpr int kSilence = 64;
constexpr int kPauses = 3;
// One frame of the 25 fps movie, and the fade-out after it.
constexpr int64_t kFrameNs = 40'000'000;
constexpr int64_t kFadeNs = 5'000'000;
#ifdef ORX_SANITIZED
// The sanitized program's threads wake many times slower.
constexpr int64_t kSlackNs = 60'000'000;
#else
constexpr int64_t kSlackNs = 0;
#endif

using State = QMap<QString, QString>;

// Longer than any device buffer and queue: by then all sound of before the key is heard.
constexpr int64_t kPlayOutNs = 600'000'000;

// Polls the record until a block is heard after `ns` (the device plays
// silence while paused), or the deadline passes.
bool waitForRecordPast(const QString& record, int64_t ns) {
    const int64_t deadline = steadyNs() + int64_t(kDeadlineMs) * 1000000;
    for (;;) {
        DeviceRecord heard;
        if (heard.load(record) && !heard.blocks().empty() && heard.blocks().back().heardNs > ns)
            return true;
        if (steadyNs() > deadline) return false;
        QThread::msleep(20);
    }
}

// The heard time of the last sound before `untilNs` (the next playback's start) that
// follows `fromNs`, or 0 without one.
int64_t lastSoundBefore(const DeviceRecord& record, int64_t fromNs, int64_t untilNs) {
    int64_t last = 0;
    const auto& s = record.samples();
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(int(s[i])) <= kSilence) continue;
        const int64_t at = record.heardNs(int64_t(i));
        if (at >= fromNs && at < untilNs) last = at;
    }
    return last;
}

// The largest step between neighbouring samples heard from fromNs to untilNs.
int largestStep(const DeviceRecord& record, int64_t fromNs, int64_t untilNs) {
    int step = 0;
    const auto& s = record.samples();
    for (size_t i = 1; i < s.size(); ++i) {
        const int64_t at = record.heardNs(int64_t(i));
        if (at >= fromNs && at < untilNs)
            step = std::max(step, std::abs(int(s[i]) - int(s[i - 1])));
    }
    return step;
}

TEST(PauseE2eTest, SourceViewFallsSilentWithinAFrameOfTheKey) {
    QTemporaryDir recordDir;
    ASSERT_TRUE(recordDir.isValid());
    const QString record = recordDir.filePath(QStringLiteral("device.raw"));
    AppSession app(AppSession::onRealTimeDevice(record));
    ASSERT_TRUE(app.started());
    const QString movie = mediaFile(QStringLiteral("sample.mp4"));
    ASSERT_TRUE(QFile::exists(movie));
    app.command(QStringLiteral("loadProject ") + movie);
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) { return s.value("loaded") == "1" && s.value("pictureShown") == "1"; },
        kDeadlineMs));
    std::vector<int64_t> keys, plays;
    for (int i = 0; i < kPauses; ++i) {
        app.command(QStringLiteral("trackdesk.seek 0"));
        plays.push_back(steadyNs());
        app.command(QStringLiteral("trackdesk.play"));
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& s) { return s.value("position").toInt() > 700; }, kDeadlineMs));
        keys.push_back(steadyNs());
        app.command(QStringLiteral("trackdesk.key K"));
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& s) { return s.value("playing") == "0"; }, kDeadlineMs));
        // What the device held at the key has had its time to be heard.
        ASSERT_TRUE(waitForRecordPast(record, keys.back() + kPlayOutNs));
    }
    // Quitting plays out whatever the device still holds, into the record.
    ASSERT_EQ(app.quit(), 0);
    DeviceRecord heard;
    ASSERT_TRUE(heard.load(record));
    int64_t worst = 0;
    for (int i = 0; i < kPauses; ++i) {
        const int64_t key = keys[size_t(i)];
        const int64_t until = i + 1 < kPauses ? plays[size_t(i) + 1] : INT64_MAX;
        const int64_t last = lastSoundBefore(heard, key - kFrameNs, until);
        ASSERT_GT(last, 0) << "pause " << i << ": no sound around the key";
        // No click where it stops: no step between neighbouring samples much
        // larger than the tone's own in the 200 ms before the key.
        const int tone = largestStep(heard, key - 200'000'000, key);
        const int stop = largestStep(heard, key, last + kFadeNs);
        std::printf(
            "pause %d: the sound went on %.1f ms after the key; largest step %d (the "
            "tone's %d)\n",
            i, (last - key) / 1e6, stop, tone);
        EXPECT_LE(stop, 2 * tone + 64) << "pause " << i << " clicks";
        worst = std::max(worst, last - key);
    }
    std::printf("pause latency: %.1f ms (target: within %.1f ms, a frame and the fade)\n",
                worst / 1e6, (kFrameNs + kFadeNs) / 1e6);
    EXPECT_LE(worst, kFrameNs + kFadeNs + kSlackNs);
}

}  // namespace
