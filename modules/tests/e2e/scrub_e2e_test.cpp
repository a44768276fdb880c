// Position changes by hand on a long-GOP 1080p movie, in the real program:
// scrubbing shows keyframe pictures while the hand moves and the exact frame
// once it lets go, single steps back show the exact frames, and a held Left
// key or a wheel spun backward keeps showing pictures on the way back.

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app_session.h"
#include "picture_check.h"

namespace {

constexpr int kDeadlineMs = 60000;
// longgop_1080p.mp4: 30 fps, a keyframe every 250 frames.
constexpr double kFps = 30.0;
constexpr int kGop = 250;
// A picture of the preview matches a decoded frame this closely (0…255 per channel).
constexpr double kSameFrame = 8.0;
// Distinct keyframe pictures during the 30 moves of a sweep (22 keyframes lie
// under them). Sanitizer builds run 5–20 times slower, and glibc's debug
// allocator (MALLOC_PERTURB_) fills every block the decoder allocates: too
// slow for the picture to keep up with a hand at this pace. There every
// picture is still checked; their number only shows that the first tier works.
int minKeyframePictures() {
#ifdef ORX_SANITIZED
    return 5;
#else
    return qEnvironmentVariableIsSet("MALLOC_PERTURB_") ? 5 : 20;
#endif
}

using State = QMap<QString, QString>;

QString longGopMovie() { return mediaFile(QStringLiteral("longgop_1080p.mp4")); }
int frameIndex(int ms) { return static_cast<int>(std::floor(ms * kFps / 1000.0 + 1e-6)); }
int frameTime(int index) { return static_cast<int>(std::ceil(index * 1000.0 / kFps - 1e-6)); }

struct Picture {
    int frameMs;
    bool exact;
    int requestedMs;
    int latencyMs;  // from the hand's move to the picture
};

class HandE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(longGopMovie()));
        ASSERT_TRUE(app.started());
        app.command(QStringLiteral("loadProject ") + longGopMovie());
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.state"),
            [](const State& st) { return st.value("loaded") == "1"; }, kDeadlineMs));
    }

    QList<Picture> pictures(bool clear = false) {
        QList<Picture> out;
        for (const QString& item :
             app.command(QStringLiteral("trackdesk.pictures") + (clear ? " clear" : ""))) {
            const QStringList parts = item.split(':');
            if (parts.size() == 4)
                out.append({parts[0].toInt(), parts[1] == "1", parts[2].toInt(), parts[3].toInt()});
        }
        return out;
    }

    // Waits until the exact frame asked for at requestedMs is in place.
    bool waitForExact(int requestedMs) {
        return app.waitForState(
            QStringLiteral("trackdesk.state"),
            [&](const State& st) {
                return st.value("pictureExact") == "1" &&
                       frameIndex(st.value("picture").toInt()) == frameIndex(requestedMs);
            },
            kDeadlineMs);
    }

    double differenceFromShown(int frameMs) {
        const QString file = app.path(QStringLiteral("preview.png"));
        QFile::remove(file);
        if (app.command(QStringLiteral("trackdesk.grab ") + file).value(0) != "1") return 255.0;
        return differenceFromFrame(longGopMovie(), QImage(file), frameMs);
    }

    AppSession app;
};

TEST_F(HandE2eTest, ScrubbingShowsKeyframesWhileMovingAndTheExactFrameAfterRelease) {
    // The hand takes the handle once the movie's first picture is on screen.
    ASSERT_TRUE(waitForExact(0));
    pictures(true);
    // 30 moves 30 ms apart from 2 % to 98 % of the movie, then the release.
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.timeline sweep 0.02 0.98 30 30")).value(0),
              "1");
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return st.value("sweeping") == "0"; }, kDeadlineMs));
    const State afterSweep = app.state(QStringLiteral("trackdesk.state"));
    const int finalMs = afterSweep.value("position").toInt();
    std::printf("preview repaint %.1f ms on average\n",
                afterSweep.value("paintUs").toInt() / 1000.0);
    ASSERT_TRUE(waitForExact(finalMs));

    QSet<int> keyframes;
    for (const Picture& p : pictures()) {
        std::printf("  %s %6d ms for %6d ms after %3d ms\n", p.exact ? "exact" : "key  ", p.frameMs,
                    p.requestedMs, p.latencyMs);
        if (p.exact) continue;
        EXPECT_EQ(frameIndex(p.frameMs) % kGop, 0) << "not a keyframe: " << p.frameMs;
        EXPECT_LE(p.frameMs, p.requestedMs);
        keyframes.insert(p.frameMs);
    }
    std::printf("scrub: %d distinct keyframe pictures during 30 moves\n", int(keyframes.size()));
    EXPECT_GE(keyframes.size(), minKeyframePictures());

    const int exactMs = frameTime(frameIndex(finalMs));
    const double atFinal = differenceFromShown(exactMs);
    const double before = differenceFromShown(frameTime(frameIndex(finalMs) - 8));
    std::printf("after release: difference %.2f to the exact frame, %.2f to 8 frames before\n",
                atFinal, before);
    EXPECT_LT(atFinal, kSameFrame);
    EXPECT_LT(atFinal * 2, before);
}

TEST_F(HandE2eTest, ThirtyStepsBackFromTheMiddleOfAGopShowTheExactFrames) {
    const int start = 400;  // GOP 250…499
    app.command(QStringLiteral("trackdesk.seek %1").arg(frameTime(start)));
    ASSERT_TRUE(waitForExact(frameTime(start)));
    for (int i = 1; i <= 30; ++i) {
        const int frame = start - i;
        ASSERT_EQ(app.command(QStringLiteral("trackdesk.key Left")).value(0), "1");
        ASSERT_TRUE(waitForExact(frameTime(frame))) << "step " << i;
        const double difference = differenceFromShown(frameTime(frame));
        EXPECT_LT(difference, kSameFrame) << "frame " << frame;
    }
}

// A held key or a spun wheel steps back at the keyboard's repeat rate, faster
// than a step back decodes when it starts from the keyframe. Pictures: at
// least ten for each second the gesture lasts. Sanitizer builds decode too
// slowly for that (the first step back from 245 frames past the keyframe
// alone takes most of a wheel spin there); there the pictures are still
// checked, and their number only shows that the picture did not freeze on
// the first one, as it did when each step stopped the walk back.
struct BackwardGesture {
    const char* name;
    int start;   // the frame it starts from
    bool wheel;  // else the Left key held down
    int steps;
    int intervalMs;  // between steps

    QString command() const {
        return wheel
                   ? QStringLiteral("trackdesk.wheel picture -%1 %2").arg(steps).arg(intervalMs)
                   // The press is the first step, each repeat one more.
                   : QStringLiteral("trackdesk.key hold Left %1 %2").arg(steps - 1).arg(intervalMs);
    }
    int minPictures() const {
#ifdef ORX_SANITIZED
        return 2;
#else
        return qEnvironmentVariableIsSet("MALLOC_PERTURB_") ? 4 : steps * intervalMs / 100;
#endif
    }
};
void PrintTo(const BackwardGesture& g, std::ostream* os) { *os << g.name; }

class HeldBackE2eTest : public HandE2eTest,
                        public ::testing::WithParamInterface<BackwardGesture> {};

TEST_P(HeldBackE2eTest, ShowsExactPicturesAllTheWayBackAndTheLastFrameAfterRelease) {
    const int start = GetParam().start;
    app.command(QStringLiteral("trackdesk.seek %1").arg(frameTime(start)));
    ASSERT_TRUE(waitForExact(frameTime(start)));
    pictures(true);
    ASSERT_EQ(app.command(GetParam().command()).value(0), "1");
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& st) { return st.value("holding") == "0"; }, kDeadlineMs));
    const int end = start - GetParam().steps;
    EXPECT_EQ(frameIndex(app.state(QStringLiteral("trackdesk.state")).value("position").toInt()),
              end);
    ASSERT_TRUE(waitForExact(frameTime(end)));

    QSet<int> shown;
    int previous = frameTime(start);
    for (const Picture& p : pictures()) {
        EXPECT_TRUE(p.exact) << p.frameMs;
        EXPECT_EQ(frameIndex(p.frameMs), frameIndex(p.requestedMs));
        EXPECT_LT(p.frameMs, previous) << "not on the way back";
        EXPECT_GE(frameIndex(p.frameMs), end);
        previous = p.frameMs;
        shown.insert(p.frameMs);
    }
    std::printf("%s: %d distinct pictures for %d steps back\n", GetParam().name, int(shown.size()),
                GetParam().steps);
    EXPECT_GE(int(shown.size()), GetParam().minPictures());
    EXPECT_LT(differenceFromShown(frameTime(end)), kSameFrame);
}

// From 16.5 s, 245 frames after the keyframe 250; from 9 s, 20 frames after
// it, on into the GOP before.
INSTANTIATE_TEST_SUITE_P(
    Gestures, HeldBackE2eTest,
    ::testing::Values(BackwardGesture{"HeldLeft", 495, false, 150, 33},
                      BackwardGesture{"HeldLeftIntoTheGopBefore", 270, false, 90, 33},
                      BackwardGesture{"WheelSpin", 495, true, 60, 25}),
    [](const ::testing::TestParamInfo<BackwardGesture>& info) { return info.param.name; });

}  // namespace
