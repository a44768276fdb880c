// The sound outline of a movie whose sound is silence with short bursts: the
// loud columns are the bursts' and no others.

#include "waveform.h"

#include <gtest/gtest.h>

#include <QString>
#include <atomic>

namespace {

using trackdesk::computeWaveform;

QString toneBursts() { return qEnvironmentVariable("ORX_MEDIA_DIR") + "/tone_bursts.mp4"; }

TEST(WaveformTest, TheBurstsAreWhereTheSoundHasThem) {
    // 5 s in 50 columns of 100 ms; a 1 kHz burst at half scale from every
    // half second from 1 s to 4 s, two frames (67 ms) long.
    const std::atomic<bool> cancelled{false};
    const trackdesk::Waveform w = computeWaveform(toneBursts(), 50, cancelled);
    ASSERT_EQ(w.high.size(), 50);
    ASSERT_EQ(w.low.size(), 50);
    for (int column = 0; column < 50; ++column) {
        const bool burst = column >= 10 && column <= 40 && column % 5 == 0;
        if (burst) {
            EXPECT_GT(w.high[column], 0.3f) << column;
            EXPECT_LT(w.low[column], -0.3f) << column;
        } else {
            EXPECT_LT(w.high[column], 0.1f) << column;
            EXPECT_GT(w.low[column], -0.1f) << column;
        }
    }
}

TEST(WaveformTest, MoreColumnsThanSamplesKeepTheirPlaces) {
    // 60000 columns for 40000 samples: the last burst lands at 4 s, not
    // pushed to the end.
    const std::atomic<bool> cancelled{false};
    const trackdesk::Waveform w = computeWaveform(toneBursts(), 60000, cancelled);
    ASSERT_EQ(w.high.size(), 60000);
    int lastLoud = -1;
    for (int column = 0; column < w.high.size(); ++column)
        if (w.high[column] > 0.3f) lastLoud = column;
    EXPECT_NEAR(lastLoud * 5000.0 / 60000, 4067, 60);
}

TEST(WaveformTest, NoOutlineWithoutSoundOrWhenCancelled) {
    const std::atomic<bool> running{false};
    const std::atomic<bool> cancelled{true};
    EXPECT_TRUE(computeWaveform(toneBursts(), 50, cancelled).empty());
    EXPECT_TRUE(computeWaveform(toneBursts(), 0, running).empty());
    EXPECT_TRUE(computeWaveform(QStringLiteral("/no/such/movie.mp4"), 50, running).empty());
    const QString silentMovie = qEnvironmentVariable("ORX_MEDIA_DIR") + "/half_hour.mp4";
    EXPECT_TRUE(computeWaveform(silentMovie, 50, running).empty());
}

}  // namespace
