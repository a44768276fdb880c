// The audio half of the movie item and the mixer, checked on the mixed bytes.

#include <gtest/gtest.h>

#include <QGraphicsScene>

#include "ff/decoder.h"
#include "ff/movie.h"
#include "reelview/audio_mixer.h"
#include "reelview/player_item2.h"
#include "support/audio_probe.h"
#include "support/test_env.h"

namespace {

using orxa::PlayerItem2;

constexpr int kRate = 44100;
// Bytes of a 40 ms S16 stereo period at 44.1 kHz: 1764 samples per channel.
constexpr size_t kPeriodBytes = 1764 * 2 * 2;

// Each test gets a fresh item whose decoders are still closed, because setMovie leaves them so
// until a request needs them.
class AudioPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        rvtest::ensureApp();
        item_ = new PlayerItem2;
        // The scene takes ownership of the item and deletes it, so the fixture must not.
        scene_.addItem(item_);
        ASSERT_TRUE(item_->setMovie(rvtest::media("h264_bframes.mp4"), false, false));
    }
    orxa::FramePts at(int ms, int audioMs = 40) const {
        orxa::FramePts pts;
        pts.timeMs = ms;
        pts.audioMs = audioMs;
        pts.noVideo = true;
        return pts;
    }
    // One mixing period [ms, ms + 40) with the item's frame request in it.
    std::string period(const orxa::FramePts& pts, bool output = false) {
        // A mixer of its own for each call keeps earlier periods out of the sum; the item's
        // decoder state does carry over between calls.
        orxa::AudioMixer mixer(kRate, 2, orxa::SampleFormat_S16);
        // The range is 40 ms whatever audioMs the caller chose.
        mixer.begin(pts.timeMs, pts.timeMs + 40);
        if (output)
            item_->outFrame(pts, &mixer, nullptr);
        else
            item_->playFrame(pts, &mixer);
        return mixer.end();
    }
    // The same range decoded by a decoder of its own.
    std::string decoded(int ms) {
        // The context belongs to the decoder library and is not released here.
        ff::MovieCtx* ctx =
            ff::getMovieInfo(rvtest::media("h264_bframes.mp4").toUtf8().constData(), nullptr);
        ff::FFDecoder dec;
        dec.open(ctx->streams_[ctx->audioIndex_[0]]);
        ff::RequireAudioFrame req;
        // Times are fractions of a second, so 2333 asks for exactly 2333/1000 to 2373/1000.
        req.start_ = ff::Rational{ms, 1000};
        req.end_ = ff::Rational{ms + 40, 1000};
        req.format_ = ff::SampleFormat_S16;
        req.sampleRate_ = kRate;
        req.channels_ = 2;
        auto frame = dec.getAudioFrame(req);
        // The bytes are copied before the frame goes away. A missing frame gives an empty string,
        // which fails the size check in expectScaled against a full period.
        return frame ? std::string(reinterpret_cast<const char*>(frame->data_),
                                   size_t(frame->nbytes_))
                     : std::string();
    }
    // Decoding the same range twice may differ by a rounding step of the
    // resampler, depending on what the decoder did before.
    static void expectScaled(const std::string& mixed, const std::string& decoded, double gain) {
        const auto m = rvtest::samplesOf(mixed);
        const auto d = rvtest::samplesOf(decoded);
        ASSERT_EQ(m.size(), d.size());
        // The tolerance is in S16 steps: a decoded 1001 at gain 0.5 expects 500.5, so 499 to 502
        // pass.
        for (size_t i = 0; i < d.size(); ++i) ASSERT_NEAR(m[i], d[i] * gain, 2.0) << "sample " << i;
    }
    // Looks at the peak alone; a test that cares about the length has to compare the size itself.
    static bool silent(const std::string& bytes) {
        return rvtest::peakOf(rvtest::samplesOf(bytes)) == 0;
    }
    QGraphicsScene scene_;
    PlayerItem2* item_ = nullptr;
};

TEST_F(AudioPathTest, PeriodHoldsTheDecodedSamplesAtUnityVolume) {
    for (int ms : {0, 1000, 2333}) {
        const std::string mixed = period(at(ms));
        ASSERT_EQ(mixed.size(), kPeriodBytes);
        expectScaled(mixed, decoded(ms), 1.0);
        // Without a loud enough peak, silence compared with silence would pass the check above.
        EXPECT_GT(rvtest::peakOf(rvtest::samplesOf(mixed)), 1000);
    }
}

TEST_F(AudioPathTest, OutputPassMixesLikePlayback) {
    expectScaled(period(at(1000), true), decoded(1000), 1.0);
}

TEST_F(AudioPathTest, VolumeScalesTheSamples) {
    // Unity is 128, so 64 halves each sample.
    item_->set_volume(64);
    expectScaled(period(at(1000)), decoded(1000), 0.5);
}

struct SilenceCase {
    const char* name;
    int mode;
    int volume;
    bool silent;
};

class SilenceTest : public AudioPathTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilenceTest, ModeAndVolumeDecideWhetherTheItemIsHeard) {
    const SilenceCase& c = GetParam();
    item_->set_volume(c.volume);
    orxa::FramePts pts = at(1000);
    pts.render.mode = c.mode;
    // The reported volume and the mixed bytes are checked separately, so the two cannot drift
    // apart unnoticed.
    EXPECT_EQ(item_->caculate_volume(pts), c.silent ? 0 : c.volume);
    EXPECT_EQ(silent(period(pts)), c.silent);
    // The length is checked where the mode alone mutes an item at full volume; the volume0 case is
    // left out.
    if (c.silent && c.volume == 128) {
        EXPECT_EQ(period(pts).size(), kPeriodBytes) << "the period still has its length";
    }
}

// Mode 1 shows that a nonzero mode does not mute by itself. The names become test name suffixes,
// where GoogleTest allows letters, digits and underscores, hence mode_minus2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SilenceTest,
    ::testing::Values(SilenceCase{"mode2", 2, 128, true}, SilenceCase{"mode_minus2", -2, 128, true},
                      SilenceCase{"mode1", 1, 128, false}, SilenceCase{"volume0", 0, 0, true}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.name); });

TEST_F(AudioPathTest, NullMixerOrNegativeTimeFetchesNothing) {
    // This must come before any audible request: once a decoder has opened, the isMemoryOK checks
    // could no longer show that nothing was fetched.
    item_->playFrame(at(1000), nullptr);
    EXPECT_FALSE(item_->isMemoryOK()) << "the decoder was not even opened";
    EXPECT_TRUE(silent(period(at(-40))));
    EXPECT_FALSE(item_->isMemoryOK());
}

TEST_F(AudioPathTest, SeekMixesNothing) {
    orxa::AudioMixer mixer(kRate, 2, orxa::SampleFormat_S16);
    mixer.begin(1000, 1040);
    // Called directly because period() has no way to pass FrameFor_Seek.
    item_->playAFrame(PlayerItem2::FrameFor_Seek, at(1000), &mixer);
    EXPECT_TRUE(silent(mixer.end()));
}

TEST_F(AudioPathTest, PrepareFrameNeverTouchesAudio) {
    ASSERT_TRUE(item_->setMovie(rvtest::media("audio_aac.m4a"), false, false));
    orxa::FramePts pts = at(1000);
    // Video is allowed again and the movie has sound only, so neither the flag nor an opened video
    // decoder can blur the result.
    pts.noVideo = false;
    item_->prepareFrame(pts);
    EXPECT_FALSE(item_->isMemoryOK());
}

TEST_F(AudioPathTest, ItemWithoutAudioAddsNothing) {
    ASSERT_TRUE(item_->setMovie(rvtest::media("h264_10bit.mp4"), false, false));
    EXPECT_TRUE(silent(period(at(500))));
    // The other tests hear this same movie, so here the second argument is what silences it.
    ASSERT_TRUE(item_->setMovie(rvtest::media("h264_bframes.mp4"), true, false));
    EXPECT_TRUE(silent(period(at(500))));
}

TEST_F(AudioPathTest, TwoItemsAreSummed) {
    PlayerItem2 other;
    ASSERT_TRUE(other.setMovie(rvtest::media("h264_bframes.mp4"), false, true));
    // Two items at 32/128 add up to 0.25 + 0.25 = 0.5 of the decoded samples, which also keeps the
    // sum clear of clipping.
    item_->set_volume(32);
    other.set_volume(32);
    orxa::AudioMixer mixer(kRate, 2, orxa::SampleFormat_S16);
    mixer.begin(1000, 1040);
    item_->playFrame(at(1000), &mixer);
    other.playFrame(at(1000), &mixer);
    expectScaled(mixer.end(), decoded(1000), 0.5);
}

TEST(AudioMixerTest, PeriodLengthFollowsTheRangeAndFormat) {
    orxa::AudioMixer stereo(kRate, 2, orxa::SampleFormat_S16);
    stereo.begin(1000, 1040);
    EXPECT_EQ(stereo.end().size(), kPeriodBytes);
    orxa::AudioMixer mono(48000, 1, orxa::SampleFormat_Float);
    mono.begin(0, 500);
    // Half a second at 48000 Hz is 24000 samples of 4 bytes, though no item was mixed in.
    EXPECT_EQ(mono.end().size(), 24000u * 4);
}

}  // namespace
