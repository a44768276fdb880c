// Frame accuracy the way FFmpeg's own seek test checks it: every frame decoded in
// order and checksummed, then random times in random order, sync and async.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "fetch_async.h"
#include "ff/decoder.h"
#include "ffref/rgba.h"
#include "ffref/stream.h"
#include "media_env.h"

namespace {

using fstest::mediaPath;

bool operator==(ff::Rational a, ff::Rational b) { return a.num * b.den == b.num * a.den; }
double secs(ff::Rational r) { return r.toDouble(); }

struct Opened {
    ff::MovieCtx* movie = nullptr;
    ff::FFDecoder dec;
    bool open(std::string const& path) {
        movie = ff::FFDecoder::probe(path.c_str(), nullptr);
        return movie && movie->videoCount_ > 0 && dec.open(movie->streams_[movie->videoIndex_[0]]);
    }
};

std::shared_ptr<ff::VFrameCtx> fetchAsync(ff::FFDecoder& dec, ff::Rational t, bool* arrived) {
    return fstest::fetchAsync(dec, {t, 1, 1, 0}, arrived);
}

// Sanitizer builds run 5–20 times slower: fewer random probes there.
#ifdef ORX_SANITIZED
int const kSyncProbes = 12, kAsyncProbes = 8;
size_t const kEveryFrameStride = 3;
#else
int const kSyncProbes = 40, kAsyncProbes = 25;
size_t const kEveryFrameStride = 1;
#endif

class FrameAccuracy : public ::testing::TestWithParam<char const*> {
protected:
    void SetUp() override {
        path_ = mediaPath(GetParam());
        // The sequential pass is the same for both tests of a file: do it once.
        static std::map<std::string, std::pair<std::vector<ff::Rational>, std::vector<uint64_t>>>
            done;
        auto it = done.find(path_);
        if (it != done.end()) {
            times_ = it->second.first;
            sums_ = it->second.second;
            return;
        }
        sequentialPass();
        if (!HasFatalFailure()) done[path_] = {times_, sums_};
    }

    void sequentialPass() {
        times_ = ffref::frameTimes(path_);
        ASSERT_GT(times_.size(), 10u) << path_;
        // Sequential pass: each frame's own start time gives exactly that frame.
        Opened o;
        ASSERT_TRUE(o.open(path_));
        std::set<uint64_t> distinct;
        for (size_t i = 0; i < times_.size(); ++i) {
            auto f = o.dec.getVideoFrame({times_[i], 1, 1, 0});
            ASSERT_TRUE(f) << "frame " << i;
            ASSERT_TRUE(f->time_ == times_[i])
                << "frame " << i << " at " << secs(times_[i]) << " came as " << secs(f->time_);
            sums_.push_back(ffref::checksum(*f));
            distinct.insert(sums_.back());
        }
        EXPECT_EQ(distinct.size(), sums_.size())
            << "frames repeat: the sequence is not frame by frame";
    }

    // The frame displayed at t: the last one starting at or before it, else the first.
    size_t expectedIndex(ff::Rational t) const {
        size_t i = 0;
        for (size_t k = 0; k < times_.size(); ++k)
            if (times_[k].num * t.den <= t.num * times_[k].den) i = k;
        return i;
    }

    // Random times in random order: frame starts, just before and after them, and
    // points before the start and past the end.
    std::vector<ff::Rational> randomTimes(unsigned seed, int count) const {
        std::mt19937 rng(seed);
        std::vector<ff::Rational> out;
        double const end = secs(times_.back()) + 0.5;
        for (int i = 0; i < count; ++i) {
            switch (rng() % 4) {
                case 0:
                    out.push_back(times_[rng() % times_.size()]);
                    break;
                case 1:
                    out.push_back(times_[rng() % times_.size()] + ff::Rational{-1, 1000000});
                    break;
                default:
                    out.push_back(ff::Rational{
                        int64_t(std::uniform_real_distribution<double>(-0.3, end)(rng) * 1000),
                        1000});
            }
        }
        return out;
    }

    // Every frame's index in a shuffled order (in sanitizer builds every third frame).
    std::vector<size_t> shuffledFrames(unsigned seed) const {
        std::vector<size_t> order;
        for (size_t k = 0; k < times_.size(); k += kEveryFrameStride) order.push_back(k);
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        return order;
    }

    std::string path_;
    std::vector<ff::Rational> times_;
    std::vector<uint64_t> sums_;
};

// The start time of frame k gives frame k, for every k, requested out of order.
TEST_P(FrameAccuracy, EveryFrameShuffledSync) {
    Opened o;
    ASSERT_TRUE(o.open(path_));
    for (size_t k : shuffledFrames(3)) {
        auto f = o.dec.getVideoFrame({times_[k], 1, 1, 0});
        ASSERT_TRUE(f) << "frame " << k;
        EXPECT_TRUE(f->time_ == times_[k])
            << "frame " << k << " at " << secs(times_[k]) << " came as " << secs(f->time_);
        EXPECT_EQ(ffref::checksum(*f), sums_[k]) << "frame " << k;
    }
}

TEST_P(FrameAccuracy, EveryFrameShuffledAsync) {
    Opened o;
    ASSERT_TRUE(o.open(path_));
    for (size_t k : shuffledFrames(5)) {
        bool arrived = false;
        auto f = fetchAsync(o.dec, times_[k], &arrived);
        ASSERT_TRUE(arrived) << "frame " << k;
        ASSERT_TRUE(f) << "frame " << k;
        EXPECT_TRUE(f->time_ == times_[k]) << "frame " << k << " came as " << secs(f->time_);
        EXPECT_EQ(ffref::checksum(*f), sums_[k]) << "frame " << k;
    }
}

TEST_P(FrameAccuracy, RandomTimesSync) {
    Opened o;
    ASSERT_TRUE(o.open(path_));
    for (ff::Rational t : randomTimes(7, kSyncProbes)) {
        auto f = o.dec.getVideoFrame({t, 1, 1, 0});
        ASSERT_TRUE(f) << secs(t);
        size_t const want = expectedIndex(t);
        EXPECT_EQ(ffref::checksum(*f), sums_[want]) << "at " << secs(t) << " want frame " << want;
        EXPECT_TRUE(f->time_ == times_[want]) << "at " << secs(t);
    }
}

TEST_P(FrameAccuracy, RandomTimesAsync) {
    Opened o;
    ASSERT_TRUE(o.open(path_));
    for (ff::Rational t : randomTimes(11, kAsyncProbes)) {
        bool arrived = false;
        auto f = fetchAsync(o.dec, t, &arrived);
        ASSERT_TRUE(arrived) << secs(t);
        ASSERT_TRUE(f) << secs(t);
        EXPECT_EQ(ffref::checksum(*f), sums_[expectedIndex(t)]) << "at " << secs(t);
    }
}

INSTANTIATE_TEST_SUITE_P(Media, FrameAccuracy,
                         ::testing::Values("h264_bframes.mp4", "vp9.webm", "mpeg4.avi",
                                           "h264_10bit.mp4", "odd_318x242.mp4", "vfr.mkv",
                                           "two_audio.mkv", "mpeg2_offset.ts", "h264_opengop.ts",
                                           "two_programs.ts", "editlist_cut.mp4"),
                         fstest::MediaTestName());

}  // namespace
