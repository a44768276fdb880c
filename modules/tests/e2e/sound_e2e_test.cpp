// The sound the real program plays, recorded through the file device: ten
// playbacks of a 1080p long-GOP movie with a 440 Hz tone, each with a drag on
// the timeline and a jump while playing, must never fall silent except where
// playback pauses, and never click.

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app_session.h"
#include "device_record.h"

namespace {

constexpr int kDeadlineMs = 60000;
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kRuns = 10;
// Samples this close to 0 count as silence; the tone's peak is far above.
constexpr int kSilence = 64;
// The longest silence that is not a gap.
constexpr int kGapFrames = kRate * 5 / 1000;

using State = QMap<QString, QString>;

struct SoundCheck {
    int peak = 0;
    int largestStep = 0;  // between neighbouring samples
    int silences = 0;     // silent stretches longer than a gap, between sounds
    double soundSeconds = 0;
};

SoundCheck analyse(const std::vector<int16_t>& s) {
    SoundCheck c;
    size_t first = s.size(), last = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        c.peak = std::max(c.peak, std::abs(int(s[i])));
        if (std::abs(int(s[i])) > kSilence) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= last) return c;
    size_t run = 0;
    for (size_t i = first; i <= last; ++i) {
        if (i > first) c.largestStep = std::max(c.largestStep, std::abs(int(s[i]) - int(s[i - 1])));
        if (std::abs(int(s[i])) <= kSilence) {
            ++run;
            continue;
        }
        if (run > size_t(kGapFrames)) ++c.silences;
        run = 0;
    }
    c.soundSeconds = double(last - first) / kRate;
    return c;
}

TEST(SoundE2eTest, PlaybackWithDragsAndJumpsNeverGapsNorClicks) {
    AppSession app;
    ASSERT_TRUE(app.started());
    const QString movie = mediaFile(QStringLiteral("longgop_1080p.mp4"));
    ASSERT_TRUE(QFile::exists(movie));
    app.command(QStringLiteral("loadProject ") + movie);
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return st.value("loaded") == "1"; }, kDeadlineMs));
    auto position = [&] {
        return app.state(QStringLiteral("trackdesk.state")).value("position").toInt();
    };
    auto waitForPosition = [&](int ms) {
        return app.waitForState(
            QStringLiteral("trackdesk.state"),
            [ms](const State& st) { return st.value("position").toInt() >= ms; }, kDeadlineMs);
    };
    for (int run = 0; run < kRuns; ++run) {
        const int from = 5000 + run * 16000;
        app.command(QStringLiteral("trackdesk.seek %1").arg(from));
        app.command(QStringLiteral("trackdesk.play"));
        ASSERT_TRUE(waitForPosition(from + 3000)) << "run " << run;
        // A short drag: playing pauses while the hand holds the handle and goes on.
        const double at = (from + 3500) / 180000.0;
        ASSERT_EQ(
            app.command(
                   QStringLiteral("trackdesk.timeline sweep %1 %2 5 30").arg(at).arg(at + 0.004))
                .value(0),
            "1");
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& st) {
                return st.value("sweeping") == "0" && st.value("playing") == "1";
            },
            kDeadlineMs));
        ASSERT_TRUE(waitForPosition(position() + 3000)) << "run " << run;
        // A jump while playing.
        app.command(QStringLiteral("trackdesk.key Shift+Right"));
        ASSERT_TRUE(waitForPosition(position() + 3000)) << "run " << run;
        app.command(QStringLiteral("trackdesk.pause"));
    }
    ASSERT_EQ(app.quit(), 0);

    const SoundCheck c = analyse(firstChannelOfRaw(app.path(AppSession::kRecording), kChannels));
    std::printf(
        "recorded %.1f s of sound: peak %d, largest step between samples %d (%.3f of the peak), "
        "%d silences longer than 5 ms\n",
        c.soundSeconds, c.peak, c.largestStep, c.peak ? double(c.largestStep) / c.peak : 0.0,
        c.silences);
    ASSERT_GT(c.peak, 1000);
    // A 440 Hz sine moves at most 0.058 of its peak between samples; a fade
    // adds 1/240 per sample. A cut at a random point of the wave jumps by up
    // to the whole peak.
    EXPECT_LT(c.largestStep, c.peak * 15 / 100);
    // Silences only where playback paused: during each drag and between runs.
    EXPECT_LE(c.silences, 2 * kRuns - 1);
}

}  // namespace
