// Stepping back frame by frame (answered from the frames kept after one
// decode of the GOP) and keyframe requests for scrubbing (exact_ = 0), checked
// against a straight decode of each movie.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "decoder_access.h"
#include "fetch_async.h"
#include "ff/decoder.h"
#include "ffref/rgba.h"
#include "ffref/stream.h"
#include "media_env.h"

namespace {

using fstest::mediaPath;

bool same(ff::Rational a, ff::Rational b) { return a.num * b.den == b.num * a.den; }
bool atOrBefore(ff::Rational a, ff::Rational b) { return a.num * b.den <= b.num * a.den; }

// A movie decoded straight through: each frame's time, checksum and key flag.
struct Straight {
    std::vector<ff::Rational> times;
    std::vector<uint64_t> sums;
    std::vector<bool> keys;
};

Straight const& straight(std::string const& name) {
    static std::map<std::string, Straight> done;
    auto it = done.find(name);
    if (it != done.end()) return it->second;
    Straight s;
    ffref::Stream video(mediaPath(name), AVMEDIA_TYPE_VIDEO);
    video.decodeAll([&](AVFrame* frame, ff::Rational start) {
        s.times.push_back(start);
        s.keys.push_back(frame->key_frame != 0);
        return true;
    });
    ff::MovieCtx* m = ff::getMovieInfo(mediaPath(name).c_str(), nullptr);
    ff::FFDecoder dec;
    if (m && m->videoCount_ && dec.open(m->streams_[m->videoIndex_[0]])) {
        for (ff::Rational t : s.times) {
            auto f = dec.getVideoFrame({t, 1, 1, 0});
            s.sums.push_back(f ? ffref::checksum(*f) : 0);
        }
    }
    return done[name] = s;
}

struct Opened {
    ff::FFDecoder dec;
    bool open(std::string const& name) {
        ff::MovieCtx* m = ff::getMovieInfo(mediaPath(name).c_str(), nullptr);
        return m && m->videoCount_ && dec.open(m->streams_[m->videoIndex_[0]]);
    }
};

class BackSteps : public ::testing::Test {
protected:
    void SetUp() override {
        ref_ = &straight("h264_bframes.mp4");  // one GOP of 100 frames, then 50
        ASSERT_EQ(ref_->times.size(), 150u);
        ASSERT_EQ(ref_->sums.size(), 150u);
        ASSERT_TRUE(o_.open("h264_bframes.mp4"));
    }
    void expectFrame(int k) {
        auto f = o_.dec.getVideoFrame({ref_->times[size_t(k)], 1, 1, 0});
        ASSERT_TRUE(f) << "frame " << k;
        EXPECT_TRUE(same(f->time_, ref_->times[size_t(k)])) << "frame " << k;
        EXPECT_EQ(ffref::checksum(*f), ref_->sums[size_t(k)]) << "frame " << k;
    }
    Straight const* ref_ = nullptr;
    Opened o_;
};

// The first request of a fresh decoder, in the second GOP: decoded from that
// GOP's keyframe, not from the start of the movie.
TEST_F(BackSteps, AFreshDecodersFirstRequestPastAKeyframeStartsThere) {
    expectFrame(120);
    auto const s = ff::DecoderAccess::videoStats(o_.dec);
    EXPECT_EQ(s.seeks, 1);
    EXPECT_LT(s.decoded, 60) << "decoded from the first frame on";
    // Early in the first GOP it decodes on from the start, without a seek.
    Opened fresh;
    ASSERT_TRUE(fresh.open("h264_bframes.mp4"));
    ASSERT_TRUE(fresh.dec.getVideoFrame({ref_->times[5], 1, 1, 0}));
    EXPECT_EQ(ff::DecoderAccess::videoStats(fresh.dec).seeks, 0);
}

// Playback of large pictures: frames of playback requests may skip the loop
// filter of non-reference frames and come at the size asked for; the request
// after them (a pause, a step) gets the whole frame again.
TEST_F(BackSteps, AfterPlaybackFramesTheNextRequestGetsTheWholeFrame) {
    int reduced = 0;
    for (int k = 10; k <= 40; ++k) {
        ff::RequireVideoFrame req{ref_->times[size_t(k)], 1, 1, 0};
        req.playback_ = 1;
        auto f = o_.dec.getVideoFrame(req);
        ASSERT_TRUE(f) << "frame " << k;
        EXPECT_TRUE(same(f->time_, ref_->times[size_t(k)])) << "frame " << k;
        if (ffref::checksum(*f) != ref_->sums[size_t(k)]) ++reduced;
    }
    std::printf("%d of 31 playback frames without the loop filter\n", reduced);
    EXPECT_GT(reduced, 0) << "the loop filter was never skipped";
    for (int k : {40, 41, 39, 45}) expectFrame(k);

    // Scaled to fit the size asked for, aspect kept.
    ff::RequireVideoFrame small{ref_->times[50], 1, 1, 0};
    small.maxWidth_ = 160;
    small.maxHeight_ = 160;
    small.playback_ = 1;
    auto f = o_.dec.getVideoFrame(small);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width_, 160);
    EXPECT_EQ(f->height_, 120);
    expectFrame(50);
}

TEST_F(BackSteps, ThirtyStepsBackFromMidGopAreTheStraightFramesFromMemory) {
    expectFrame(90);
    auto before = ff::DecoderAccess::videoStats(o_.dec);
    for (int k = 89; k >= 60; --k) expectFrame(k);
    auto after = ff::DecoderAccess::videoStats(o_.dec);
    EXPECT_EQ(after.seeks - before.seeks, 1) << "one decode of the GOP for all the steps";
    EXPECT_EQ(after.fromCache - before.fromCache, 29);
    EXPECT_GT(after.cacheBytes, 0u);
    // Forward again: inside the kept run, past it, and past the decoder's position.
    for (int k : {61, 75, 95, 96, 120}) expectFrame(k);
}

TEST_F(BackSteps, TheCacheStaysWithinItsBoundAndSteppingOnStaysExact) {
    expectFrame(95);
    // Room for ten frames of this movie: further steps back decode again.
    size_t const frameBytes = 320 * 240 * 3 / 2;
    ff::DecoderAccess::limitBackCache(o_.dec, 10 * frameBytes + frameBytes / 2);
    for (int k = 94; k >= 65; --k) expectFrame(k);
    auto const s = ff::DecoderAccess::videoStats(o_.dec);
    EXPECT_LE(s.cachePeakBytes, 10 * frameBytes + frameBytes / 2);
    EXPECT_GE(s.fromCache, 20);
    EXPECT_GE(s.seeks, 3);
}

TEST_F(BackSteps, AWalkBackKeepsHalfTheBoundFirstAndAllOfItPastThat) {
    expectFrame(95);
    size_t const frameBytes = 320 * 240 * 3 / 2;
    ff::DecoderAccess::limitBackCache(o_.dec, 20 * frameBytes + frameBytes / 2);  // 20 frames
    int const seeks = ff::DecoderAccess::videoStats(o_.dec).seeks;
    expectFrame(94);
    size_t const first = ff::DecoderAccess::videoStats(o_.dec).cacheBytes;
    EXPECT_LE(first, 11 * (frameBytes + 64)) << "ten frames up to the one after the target";
    EXPECT_GE(first, 9 * frameBytes);
    // On past the first run: one more decode of the GOP keeps the whole bound;
    // with half of it, steps this far back would take a third (a margin of
    // two frames: a stream's rate may round its frames' spacing).
    for (int k = 93; k >= 72; --k) expectFrame(k);
    auto const s = ff::DecoderAccess::videoStats(o_.dec);
    EXPECT_EQ(s.seeks - seeks, 2);
    EXPECT_GE(s.cacheBytes, 19 * frameBytes);
    EXPECT_LE(s.cachePeakBytes, 20 * frameBytes + frameBytes / 2);
}

TEST_F(BackSteps, MemCollectionReleasesTheKeptFrames) {
    expectFrame(80);
    expectFrame(79);
    EXPECT_GT(ff::DecoderAccess::videoStats(o_.dec).cacheBytes, 0u);
    EXPECT_GE(ff::mem_collection(0), 2u);
    EXPECT_EQ(ff::DecoderAccess::videoStats(o_.dec).cacheBytes, 0u);
    for (int k = 78; k >= 75; --k) expectFrame(k);
}

// mem_collection from another thread while steps back fill the cache and its
// memory is faulted in: every answer is still the straight frame.
TEST_F(BackSteps, MemCollectionDuringStepsBackLeavesThemExact) {
    std::atomic<bool> done{false};
    std::atomic<int> collections{0};
    std::thread collector([&] {
        while (!done.load()) {
            ff::mem_collection(0);
            ++collections;
            std::this_thread::yield();
        }
    });
    for (int from : {95, 70, 45, 20}) {
        expectFrame(from + 1);
        for (int k = from; k > from - 12; --k) expectFrame(k);
    }
    done = true;
    collector.join();
    EXPECT_GT(collections.load(), 0);
    // With nothing collecting, the last run answers the steps again.
    expectFrame(30);
    int const before = ff::DecoderAccess::videoStats(o_.dec).fromCache;
    for (int k = 29; k > 20; --k) expectFrame(k);
    EXPECT_GE(ff::DecoderAccess::videoStats(o_.dec).fromCache - before, 8);
}

// The kept frames are copies: every codec's pictures (other pixel formats,
// sizes that are not multiples of anything) come back the same from them.
class BackStepFormats : public ::testing::TestWithParam<char const*> {};

TEST_P(BackStepFormats, StepsBackFromMemoryAreTheStraightFrames) {
    Straight const& ref = straight(GetParam());
    ASSERT_GE(ref.times.size(), 45u);
    ASSERT_EQ(ref.sums.size(), ref.times.size());
    Opened o;
    ASSERT_TRUE(o.open(GetParam()));
    ASSERT_TRUE(o.dec.getVideoFrame({ref.times[40], 1, 1, 0}));
    int const before = ff::DecoderAccess::videoStats(o.dec).fromCache;
    for (size_t k = 39; k >= 30; --k) {
        auto f = o.dec.getVideoFrame({ref.times[k], 1, 1, 0});
        ASSERT_TRUE(f) << "frame " << k;
        EXPECT_TRUE(same(f->time_, ref.times[k])) << "frame " << k;
        EXPECT_EQ(ffref::checksum(*f), ref.sums[k]) << "frame " << k;
    }
    EXPECT_GE(ff::DecoderAccess::videoStats(o.dec).fromCache - before, 9);
}

INSTANTIATE_TEST_SUITE_P(Media, BackStepFormats,
                         ::testing::Values("h264_10bit.mp4", "odd_318x242.mp4", "rotated90.mp4",
                                           "vp9.webm", "mpeg4.avi"),
                         fstest::MediaTestName());

// exact_ = 0 gives the last keyframe at or before the time, never one after it.
class Keyframes : public ::testing::TestWithParam<char const*> {};

std::shared_ptr<ff::VFrameCtx> keyframeAsync(ff::FFDecoder& dec, ff::Rational t, int divider) {
    bool arrived = false;
    auto f = fstest::fetchAsync(dec, {t, 0, divider, 0}, &arrived);
    EXPECT_TRUE(arrived);
    return f;
}

TEST_P(Keyframes, ExactZeroGivesTheKeyframeAtOrBeforeTheTime) {
    Straight const& ref = straight(GetParam());
    ASSERT_GT(ref.times.size(), 10u);
    ASSERT_EQ(ref.sums.size(), ref.times.size());
    Opened o, reduced;
    ASSERT_TRUE(o.open(GetParam()));
    ASSERT_TRUE(reduced.open(GetParam()));
    std::mt19937 rng(17);
    std::vector<size_t> frames;
    for (int i = 0; i < 24; ++i) frames.push_back(rng() % ref.times.size());
    frames.push_back(ref.times.size() - 1);
    frames.push_back(0);
    for (size_t n = 0; n < frames.size(); ++n) {
        size_t const k = frames[n];
        // Just after the frame's start, so a keyframe there is the answer too.
        ff::Rational const t = ref.times[k] + ff::Rational{1, 10000};
        size_t want = 0;
        bool any = false;
        for (size_t i = 0; i <= k; ++i)
            if (ref.keys[i]) want = i, any = true;
        ASSERT_TRUE(any) << "the movie starts with a keyframe";
        // Scrubbing asks for reduced keyframe pictures between full exact frames.
        int const divider = n % 2 ? 2 : 1;
        auto f = n % 2 ? keyframeAsync(o.dec, t, divider) : o.dec.getVideoFrame({t, 0, 1, 0});
        ASSERT_TRUE(f) << "frame " << k;
        EXPECT_TRUE(atOrBefore(f->time_, t)) << "frame " << k << ": a keyframe after the time";
        EXPECT_TRUE(same(f->time_, ref.times[want]))
            << "frame " << k << " want keyframe " << want << " got " << f->time_.toDouble();
        if (divider == 1) {
            EXPECT_EQ(ffref::checksum(*f), ref.sums[want]) << "frame " << k;
        } else {
            auto small = reduced.dec.getVideoFrame({ref.times[want], 1, divider, 0});
            ASSERT_TRUE(small);
            EXPECT_EQ(f->width_, small->width_);
            EXPECT_EQ(ffref::checksum(*f), ffref::checksum(*small)) << "frame " << k;
        }
        // Asked again within the same GOP: the keyframe held is the answer, nothing is decoded.
        int const decoded = ff::DecoderAccess::videoStats(o.dec).decoded;
        auto again = o.dec.getVideoFrame({t, 0, divider, 0});
        ASSERT_TRUE(again);
        EXPECT_TRUE(same(again->time_, f->time_));
        EXPECT_EQ(ff::DecoderAccess::videoStats(o.dec).decoded, decoded);
        // The exact frame right after: the decoder finds its way back.
        auto exact = o.dec.getVideoFrame({ref.times[k], 1, 1, 0});
        ASSERT_TRUE(exact);
        EXPECT_EQ(ffref::checksum(*exact), ref.sums[k]) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Media, Keyframes,
                         ::testing::Values("h264_bframes.mp4", "vp9.webm", "rotated90.mp4",
                                           "mpeg2_offset.ts", "h264_opengop.ts", "two_programs.ts"),
                         fstest::MediaTestName());

}  // namespace
