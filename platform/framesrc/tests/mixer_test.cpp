/*
 * Feeds ff::AudioMixer frames of one constant value and compares the mixed samples with numbers
 * worked out by hand. A period runs from begin() to end(): between them getBuffer() hands out the
 * buffer of a source, mix() adds a frame to it, and end() returns the sum. S16Frame builds the
 * input and samplesOf copies the output into a vector. The last test mixes nothing and counts the
 * samples of adjoining periods.
 */
#include "ff/mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// 10 ms at 1 kHz stereo: 10 samples per channel.
ff::Range const kPeriod{{1000, 1000}, {1010, 1000}};
int const kRate = 1000, kChannels = 2, kCount = 10 * kChannels;

// ctx points into pcm, so the frame has to stay alive and in place while a mixer reads it.
struct S16Frame {
    std::vector<int16_t> pcm;
    ff::AFrameCtx ctx;
    explicit S16Frame(int16_t value, int samples = 10) : pcm(size_t(samples) * kChannels, value) {
        ctx.data_ = reinterpret_cast<uint8_t*>(pcm.data());
        ctx.samples_ = samples;
        ctx.sampleRate_ = kRate;
        ctx.channels_ = kChannels;
        ctx.format_ = ff::SampleFormat_S16;
        ctx.nbytes_ = int(pcm.size() * sizeof(int16_t));
    }
};

std::vector<int16_t> samplesOf(ff::MixedAudio const& out) {
    std::vector<int16_t> v(size_t(out.nbytes_) / 2);
    // memcpy must not be given a null pointer, even for zero bytes, so empty output skips it.
    if (!v.empty()) std::memcpy(v.data(), out.data_, v.size() * 2);
    return v;
}

struct VolumeCase {
    int16_t in;
    int volume;
    int16_t want;
};

class MixerVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(MixerVolume, ScalesBy128ths) {
    auto const& c = GetParam();
    ff::AudioMixer mixer(kRate, kChannels, ff::SampleFormat_S16);
    mixer.begin(kPeriod);
    S16Frame f(c.in);
    int key;
    ASSERT_TRUE(mixer.getBuffer(&key)->mix(&f.ctx, c.volume));
    auto out = mixer.end();
    ASSERT_EQ(out->nbytes_, kCount * 2);
    for (int16_t s : samplesOf(*out)) ASSERT_EQ(s, c.want);
}

// 128 leaves a sample as it is. 256 doubles 20000 to 40000, which is clamped to 32767; -5 gives
// silence, not an inverted signal.
INSTANTIATE_TEST_SUITE_P(Cases, MixerVolume,
                         ::testing::Values(VolumeCase{1000, 0, 0}, VolumeCase{1000, 64, 500},
                                           VolumeCase{1000, 128, 1000}, VolumeCase{-1000, 64, -500},
                                           VolumeCase{20000, 256, 32767},
                                           VolumeCase{-20000, 256, -32768},
                                           VolumeCase{1000, -5, 0}));

TEST(Mixer, SumsSourcesWithSaturation) {
    ff::AudioMixer mixer(kRate, kChannels, ff::SampleFormat_S16);
    mixer.begin(kPeriod);
    S16Frame loud(30000), quiet(-100);
    // These are never assigned: only their addresses are passed, one for each source.
    int a, b, c;
    mixer.getBuffer(&a)->mix(&loud.ctx, 128);
    mixer.getBuffer(&b)->mix(&loud.ctx, 128);
    mixer.getBuffer(&c)->mix(&quiet.ctx, 128);
    // Only the final sum may be clamped: 30000 + 30000 - 100 is 59900, hence 32767. Clamping after
    // each source would give 32667.
    for (int16_t s : samplesOf(*mixer.end())) ASSERT_EQ(s, 32767);

    // The old keys start afresh in a new period; a leftover -100 from c would make this 14800.
    mixer.begin(kPeriod);
    mixer.getBuffer(&a)->mix(&loud.ctx, 64);  // 15000
    mixer.getBuffer(&b)->mix(&quiet.ctx, 128);
    for (int16_t s : samplesOf(*mixer.end())) ASSERT_EQ(s, 14900);
}

TEST(Mixer, SameKeySameBufferAndShortFramesLeaveSilence) {
    ff::AudioMixer mixer(kRate, kChannels, ff::SampleFormat_S16);
    mixer.begin(kPeriod);
    int key;
    EXPECT_EQ(mixer.getBuffer(&key), mixer.getBuffer(&key));
    S16Frame shortFrame(100, 4), longFrame(7, 50);
    // Both frames start at the beginning of the period and add up instead of queueing. The first 4
    // × 2 values are 100 + 7, the rest 7, and the long frame is cut at 10 samples per channel.
    mixer.getBuffer(&key)->mix(&shortFrame.ctx, 128);
    mixer.getBuffer(&key)->mix(&longFrame.ctx, 128);
    auto got = samplesOf(*mixer.end());
    ASSERT_EQ(got.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(got[i], i < 4 * kChannels ? 107 : 7) << i;
}

TEST(Mixer, RejectsForeignFramesAndGivesSilenceWhenEmpty) {
    ff::AudioMixer mixer(kRate, kChannels, ff::SampleFormat_S16);
    mixer.begin(kPeriod);
    S16Frame f(100);
    f.ctx.sampleRate_ = 44100;
    int key;
    EXPECT_FALSE(mixer.getBuffer(&key)->mix(&f.ctx, 128));
    EXPECT_FALSE(mixer.getBuffer(&key)->mix(nullptr, 128));
    auto out = mixer.end();
    ASSERT_EQ(out->nbytes_, kCount * 2);
    for (int16_t s : samplesOf(*out)) EXPECT_EQ(s, 0);

    // Starting values differ from the expected ones, so an output left unwritten fails.
    int rate = 0, channels = 0;
    ff::SampleFormat format = ff::SampleFormat_None;
    mixer.getFormat(&rate, &channels, &format);
    EXPECT_EQ(rate, kRate);
    EXPECT_EQ(channels, kChannels);
    EXPECT_EQ(format, ff::SampleFormat_S16);
}

TEST(Mixer, PeriodsTileWithoutGaps) {
    // 3 × 1/3 s at 1000 Hz: 333 + 333 + 334 samples, no sample lost to rounding.
    ff::AudioMixer mixer(1000, 1, ff::SampleFormat_U8);
    // One U8 channel takes one byte per sample, so adding up nbytes_ counts samples.
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        mixer.begin({{i, 3}, {i + 1, 3}});
        auto out = mixer.end();
        for (int j = 0; j < out->nbytes_; ++j) ASSERT_EQ(out->data_[j], 128);  // U8 silence
        total += out->nbytes_;
    }
    EXPECT_EQ(total, 1000);
}

}  // namespace
