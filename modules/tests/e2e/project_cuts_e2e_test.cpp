// Playing a project across cuts in the real program: eleven clips of the
// 1080p30 long-GOP movie (a key frame every 250 frames, frame number drawn,
// 440 Hz throughout), each starting in the middle of a group of pictures, so
// ten cuts each into a place a seek would decode 100+ frames to reach. The
// project monitor plays it on the virtual sound device (paced in real time
// with a 250 ms buffer, as a sound card has one) and then:
//   - every frame of the project reached the screen once, in order;
//   - no picture before a cut stayed on screen a frame interval longer than
//     it should (no stall at a cut);
//   - the recorded sound is continuous from the first sound to the last: no
//     quiet and no break in time over 5 ms;
//   - at each cut, the cut's first sample is heard within half a frame of
//     the cut's picture reaching the screen.
// Then a pause by its key: the sound stops within a frame of it.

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
#include "orxt/otio_file.h"
#include "orxt/project.h"

namespace {

constexpr int kDeadlineMs = 120000;
constexpr int kRate = 48000;
constexpr int kSilence = 64;
constexpr int64_t kFrameNs = 1000000000LL / 30;
constexpr int64_t kGapSamples = kRate * 5 / 1000;
constexpr int64_t kGapNs = 5'000'000;
// Source frames where each clip starts (key frames at multiples of 250), and
// each clip's length.
const std::vector<int64_t> kStarts = {125,  1890, 3410, 700, 4620, 2180,
                                      2940, 1310, 3890, 460, 5070};
constexpr int64_t kClipFrames = 45;
// The sanitized program, and any program under glibc's debug allocator
// (MALLOC_PERTURB_ fills every block the decoder allocates), decodes a 1080p
// frame many times slower than real time: it plays, but neither every frame
// nor the timing can be held to there.
bool timed() {
#ifdef ORX_SANITIZED
    return false;
#else
    return !qEnvironmentVariableIsSet("MALLOC_PERTURB_");
#endif
}

using State = QMap<QString, QString>;

// The cuts laid end to end on a video track and, linked, on an audio track.
orxt::Project cutsProject(const QString& movie) {
    orxt::Project p;
    p.format.width = 1920;
    p.format.height = 1080;
    p.format.frameRate = {30, 1};
    p.format.sampleRate = kRate;
    p.format.fixed = true;
    const size_t video = p.addTrack(orxt::TrackKind::Video, "V1");
    const size_t audio = p.addTrack(orxt::TrackKind::Audio, "A1");
    for (int64_t start : kStarts) {
        const int64_t link = p.newLink();
        orxt::Clip picture;
        picture.id = p.newClipId();
        picture.mediaUrl = movie;
        picture.link = link;
        picture.source = orxt::Span{start, kClipFrames};
        p.editTrack(video).items.push_back(picture);
        orxt::Clip sound = picture;
        sound.id = p.newClipId();
        sound.source = orxt::Span{p.unitsAtFrame(orxt::TrackKind::Audio, start),
                                  p.unitsAtFrame(orxt::TrackKind::Audio, kClipFrames)};
        p.editTrack(audio).items.push_back(sound);
    }
    return p;
}

int64_t firstSampleOf(int64_t frame) { return frame * kRate / 30; }

TEST(ProjectCutsE2eTest, PlaysAcrossTenMidGopCutsWithoutAStall) {
    const QString movie = mediaFile(QStringLiteral("longgop_1080p.mp4"));
    ASSERT_TRUE(QFile::exists(movie));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString otio = dir.filePath(QStringLiteral("cuts.otio"));
    const QString record = dir.filePath(QStringLiteral("device.raw"));
    ASSERT_TRUE(orxt::saveProject(cutsProject(movie), otio).ok());

    AppSession app(AppSession::onRealTimeDevice(record));
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.program.open ") + otio),
              QStringList{QStringLiteral("ok")});
    const int64_t frames = int64_t(kStarts.size()) * kClipFrames;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [&](const State& s) {
            return s.value("frames").toLongLong() == frames && s.value("shown") == "0" &&
                   s.value("projectShown") == "1";
        },
        kDeadlineMs));
    app.command(QStringLiteral("trackdesk.program.play"));
    State last;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) { return s.value("playing") == "0"; }, kDeadlineMs, &last));
    EXPECT_EQ(last.value("error"), QString());
    const std::vector<ShownFrame> shown =
        parseShownFrames(app.command(QStringLiteral("trackdesk.program.shownFrames")));
    const int64_t prepared =
        app.state(QStringLiteral("trackdesk.program.state")).value("prepared").toLongLong();

    // A pause by its key, from the middle: the sound stops within a frame.
    app.command(QStringLiteral("trackdesk.program.seek 100"));
    app.command(QStringLiteral("trackdesk.program.play"));
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) { return s.value("position").toLongLong() > 130; }, kDeadlineMs));
    const int64_t key = steadyNs();
    app.command(QStringLiteral("trackdesk.key K"));
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) { return s.value("playing") == "0"; }, kDeadlineMs));
    // The device holds no sound of before the key once a block heard after it is recorded.
    const int64_t playedOut = key + 600'000'000;
    for (;;) {
        DeviceRecord r;
        if (r.load(record) && !r.blocks().empty() && r.blocks().back().heardNs > playedOut) break;
        ASSERT_LT(steadyNs(), key + int64_t(kDeadlineMs) * 1000000) << "the device stopped";
        QThread::msleep(20);
    }
    ASSERT_EQ(app.quit(), 0);

    // Every frame once, in order.
    ASSERT_FALSE(shown.empty());
    int64_t missing = 0, outOfOrder = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        if (shown[i].index <= shown[i - 1].index) ++outOfOrder;
        missing += std::max<int64_t>(0, shown[i].index - shown[i - 1].index - 1);
    }
    std::printf(
        "%zu frames shown of %lld, %lld missing, %lld out of order; %lld readers made "
        "ready ahead of the %zu cuts\n",
        shown.size(), static_cast<long long>(frames), static_cast<long long>(missing),
        static_cast<long long>(outOfOrder), static_cast<long long>(prepared), kStarts.size() - 1);
    EXPECT_EQ(shown.front().index, 0);
    EXPECT_EQ(outOfOrder, 0);
    if (timed()) {
        EXPECT_EQ(int64_t(shown.size()), frames);
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(shown.back().index, frames - 1);
    }

    // The frame before each cut on screen for no more than two intervals.
    auto shownAt = [&](int64_t frame) -> int64_t {
        for (const ShownFrame& f : shown)
            if (f.index == frame) return f.atNs;
        return -1;
    };
    DeviceRecord heard;
    ASSERT_TRUE(heard.load(record));
    const auto& s = heard.samples();
    int64_t first = -1;
    for (size_t i = 0; i < s.size() && first < 0; ++i)
        if (std::abs(int(s[i])) > kSilence) first = int64_t(i);
    ASSERT_GE(first, 0) << "no sound was heard";
    int64_t worstHold = 0, worstSync = 0;
    for (size_t c = 1; c < kStarts.size(); ++c) {
        const int64_t cut = int64_t(c) * kClipFrames;
        const int64_t before = shownAt(cut - 1), at = shownAt(cut);
        if (before < 0 || at < 0) continue;  // counted as missing above
        worstHold = std::max(worstHold, at - before);
        // The cut's first sample, counted from the playback's first sound.
        const int64_t sample = first + firstSampleOf(cut);
        if (sample < int64_t(s.size())) {
            const int64_t off = heard.heardNs(sample) - at;
            std::printf(
                "cut %zu at frame %lld: the frame before held %.1f ms, sound %+.1f ms from "
                "its picture\n",
                c, static_cast<long long>(cut), (at - before) / 1e6, off / 1e6);
            worstSync = std::max(worstSync, std::abs(off));
        }
    }
    std::printf(
        "across cuts: longest hold %.1f ms (target: at most %.1f), worst sound offset "
        "%.1f ms (target: within %.1f)\n",
        worstHold / 1e6, 2 * kFrameNs / 1e6, worstSync / 1e6, kFrameNs / 2e6);

    // The sound of the first playback: continuous from its first sound to the end.
    const int64_t end = first + firstSampleOf(frames) - 1;
    int64_t quiet = 0, longestQuiet = 0, longestBreak = 0;
    for (int64_t i = first; i <= std::min<int64_t>(end, int64_t(s.size()) - 1); ++i) {
        quiet = std::abs(int(s[size_t(i)])) > kSilence ? 0 : quiet + 1;
        longestQuiet = std::max(longestQuiet, quiet);
        if (i > first)
            longestBreak = std::max<int64_t>(
                longestBreak, heard.heardNs(i) - heard.heardNs(i - 1) - 1000000000LL / kRate);
    }
    std::printf("sound: longest quiet %.1f ms, longest break %.1f ms (target: at most 5)\n",
                longestQuiet * 1000.0 / kRate, longestBreak / 1e6);
    EXPECT_LE(longestQuiet, kGapSamples);
    EXPECT_LE(longestBreak, kGapNs);

    // The pause.
    int64_t lastSound = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const int64_t t = heard.heardNs(int64_t(i));
        if (std::abs(int(s[i])) > kSilence && t >= key - kFrameNs) lastSound = t;
    }
    std::printf("pause: the sound went on %.1f ms after the key (target: within %.1f)\n",
                (lastSound - key) / 1e6, (kFrameNs + 5'000'000) / 1e6);
    if (timed()) {
        EXPECT_LE(worstHold, 2 * kFrameNs);
        EXPECT_LE(worstSync, kFrameNs / 2);
        EXPECT_LE(lastSound - key, kFrameNs + 5'000'000);
    }
}

}  // namespace
