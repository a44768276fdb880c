// The gain never steps the waveform: fades and volume changes run as ramps of
// full scale per kRampMs, the same on every channel of a frame.

#include "pcm_gain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using trackdesk::PcmGain;

constexpr int kRate = 48000;
constexpr int kChannels = 2;

std::vector<int16_t> fullScale(int frames, int16_t value = 32767) {
    return std::vector<int16_t>(static_cast<size_t>(frames) * kChannels, value);
}

// The largest change between neighbouring frames of one channel.
int largestStep(const std::vector<int16_t>& pcm) {
    int largest = 0;
    for (size_t i = kChannels; i < pcm.size(); ++i)
        largest = std::max(largest, std::abs(pcm[i] - pcm[i - kChannels]));
    return largest;
}

TEST(PcmGainTest, AFadeInRisesInARampAndThenLeavesTheSoundAlone) {
    PcmGain gain(kRate, kChannels);
    ASSERT_EQ(gain.rampFrames(), kRate * PcmGain::kRampMs / 1000);
    gain.jumpTo(0.0);
    gain.setTarget(1.0);
    std::vector<int16_t> pcm = fullScale(3 * gain.rampFrames());
    gain.apply(pcm.data(), 3 * gain.rampFrames());
    EXPECT_LE(largestStep(pcm), 32767 / gain.rampFrames() + 1);
    EXPECT_LT(pcm[0], 32767 / 10);
    // Full volume once the ramp's time is over (a frame's rounding aside).
    const size_t afterRamp = static_cast<size_t>(gain.rampFrames() + 1) * kChannels;
    for (size_t i = afterRamp; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], 32767) << i;
    EXPECT_EQ(gain.current(), 1.0);
}

TEST(PcmGainTest, AFadeOutEndsInSilenceWithoutAStep) {
    PcmGain gain(kRate, kChannels);
    gain.setTarget(0.0);
    std::vector<int16_t> pcm = fullScale(2 * gain.rampFrames(), -32768);
    gain.apply(pcm.data(), 2 * gain.rampFrames());
    EXPECT_LE(largestStep(pcm), 32768 / gain.rampFrames() + 1);
    EXPECT_EQ(pcm.back(), 0);
    EXPECT_EQ(gain.current(), 0.0);
}

TEST(PcmGainTest, ARampCarriesOnAcrossPiecesAndTurnsWithoutAStep) {
    PcmGain gain(kRate, kChannels);
    gain.setTarget(0.0);
    std::vector<int16_t> pcm = fullScale(gain.rampFrames());
    // Half way down, in small pieces, then back up.
    const int half = gain.rampFrames() / 2;
    for (int f = 0; f < half; f += 7) gain.apply(pcm.data() + f * kChannels, std::min(7, half - f));
    gain.setTarget(1.0);
    gain.apply(pcm.data() + half * kChannels, gain.rampFrames() - half);
    EXPECT_LE(largestStep(pcm), 32767 / gain.rampFrames() + 1);
    const int lowest = *std::min_element(pcm.begin(), pcm.end());
    EXPECT_NEAR(lowest, 32767 / 2, 32767 / gain.rampFrames() + 1);
}

TEST(PcmGainTest, TheChannelsOfAFrameShareTheGain) {
    PcmGain gain(kRate, kChannels);
    gain.setTarget(0.3);
    std::vector<int16_t> pcm = fullScale(gain.rampFrames());
    gain.apply(pcm.data(), gain.rampFrames());
    for (size_t i = 0; i < pcm.size(); i += kChannels) ASSERT_EQ(pcm[i], pcm[i + 1]) << i;
    EXPECT_NEAR(pcm.back(), 0.3 * 32767, 1);
}

}  // namespace
