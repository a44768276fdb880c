// Which movie time the listener hears at a byte of the sound stream, across
// playbacks, pauses and a long stream.

#include "audio_timeline.h"

#include <gtest/gtest.h>

namespace {

using trackdesk::AudioTimeline;

constexpr int kBytesPerSecond = 48000 * 4;

TEST(AudioTimelineTest, MovieTimeRunsOnFromWhereAPlaybackStarted) {
    AudioTimeline t(kBytesPerSecond);
    t.silenceFrom(0);
    t.movieFrom(kBytesPerSecond, 1, 7000);
    EXPECT_EQ(t.movieMsAt(kBytesPerSecond, 1), 7000);
    EXPECT_EQ(t.movieMsAt(kBytesPerSecond + kBytesPerSecond / 2, 1), 7500);
    // The silence before the playback belongs to no movie time.
    EXPECT_EQ(t.movieMsAt(kBytesPerSecond - 1, 1), std::nullopt);
}

TEST(AudioTimelineTest, AnEarlierPlaybacksSoundIsNotTheCurrentOnes) {
    AudioTimeline t(kBytesPerSecond);
    t.movieFrom(0, 1, 0);
    t.movieFrom(kBytesPerSecond, 2, 3000);
    // The device still plays session 1's tail: not yet session 2's time.
    EXPECT_EQ(t.movieMsAt(kBytesPerSecond / 2, 2), std::nullopt);
    EXPECT_EQ(t.movieMsAt(kBytesPerSecond / 2, 1), 500);
    EXPECT_EQ(t.movieMsAt(kBytesPerSecond, 2), 3000);
    EXPECT_EQ(t.movieMsAt(kBytesPerSecond, 1), std::nullopt);
}

TEST(AudioTimelineTest, PausedSilenceStopsTheMovieTime) {
    AudioTimeline t(kBytesPerSecond);
    t.movieFrom(0, 1, 0);
    t.silenceFrom(kBytesPerSecond);
    EXPECT_EQ(t.movieMsAt(2 * kBytesPerSecond, 1), std::nullopt);
    // Silence is no session, whatever number asks for it.
    EXPECT_EQ(t.movieMsAt(2 * kBytesPerSecond, -1), std::nullopt);
}

TEST(AudioTimelineTest, AStretchAtTheSameByteReplacesTheLastOne) {
    AudioTimeline t(kBytesPerSecond);
    t.movieFrom(0, 1, 0);
    t.movieFrom(kBytesPerSecond, 2, 5000);
    t.movieFrom(kBytesPerSecond, 3, 9000);
    EXPECT_EQ(t.movieMsAt(kBytesPerSecond, 2), std::nullopt);
    EXPECT_EQ(t.movieMsAt(kBytesPerSecond, 3), 9000);
}

TEST(AudioTimelineTest, HoursIntoTheStreamTheTimeIsExact) {
    AudioTimeline t(kBytesPerSecond);
    // Many playbacks, then one that runs for ten hours.
    for (int session = 1; session < 200; ++session)
        t.movieFrom(int64_t(session) * kBytesPerSecond, session, 0);
    const int64_t start = 200LL * kBytesPerSecond;
    t.movieFrom(start, 200, 1000);
    const int64_t tenHours = 10LL * 3600 * kBytesPerSecond;
    EXPECT_EQ(t.movieMsAt(start + tenHours, 200), 1000 + 10 * 3600 * 1000);
}

}  // namespace
