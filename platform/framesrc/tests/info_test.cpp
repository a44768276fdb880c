// Movie contexts against what libavformat itself reports.

#include <gtest/gtest.h>

#include <atomic>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ff/decoder.h"
#include "ff/movie.h"
#include "media_env.h"

namespace {

using fstest::mediaPath;

class MovieInfo : public ::testing::TestWithParam<char const*> {};

// Opens the same file twice, once through the library and once directly with libavformat, and
// compares the two field by field, stream by stream.
TEST_P(MovieInfo, MatchesLibavformat) {
    std::string const path = mediaPath(GetParam());
    ff::MovieCtx* m = ff::getMovieInfo(path.c_str(), nullptr);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path_, path);

    AVFormatContext* fmt = nullptr;
    ASSERT_EQ(avformat_open_input(&fmt, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    // Both durations count microseconds (AV_TIME_BASE units), so they compare without conversion.
    EXPECT_EQ(m->duration_, fmt->duration);
    ASSERT_EQ(m->streamCount_, int(fmt->nb_streams));
    int audio = 0, video = 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream const* st = fmt->streams[i];
        ff::StreamCtx const* s = m->streams_[i];
        ASSERT_TRUE(s);
        EXPECT_EQ(s->index_, int(i));
        EXPECT_EQ(s->movie_, m);
        EXPECT_EQ(s->timeBase_.num, st->time_base.num);
        EXPECT_EQ(s->timeBase_.den, st->time_base.den);
        // Some containers give no duration per stream; the context must still offer a positive
        // one, whose exact value is not checked.
        if (st->duration != AV_NOPTS_VALUE)
            EXPECT_EQ(s->duration_, st->duration);
        else
            EXPECT_GT(s->duration_, 0);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            EXPECT_EQ(s->type_, ff::MediaType_Video);
            EXPECT_EQ(s->width_, st->codecpar->width);
            EXPECT_EQ(s->height_, st->codecpar->height);
            // Cross-multiplied, so equal rates written with different terms still match:
            // 30000/1001 and 60000/2002 both give 60060000.
            EXPECT_EQ(s->frameRate_.num * st->avg_frame_rate.den,
                      st->avg_frame_rate.num * s->frameRate_.den);
            // The counter is the next slot in videoIndex_, which must list the video streams in
            // file order; after the loop it is also the expected videoCount_. Audio works the same
            // way.
            EXPECT_EQ(m->videoIndex_[video++], int(i));
        } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            EXPECT_EQ(s->type_, ff::MediaType_Audio);
            EXPECT_EQ(s->sampleRate_, st->codecpar->sample_rate);
            EXPECT_EQ(m->audioIndex_[audio++], int(i));
        }
    }
    EXPECT_EQ(m->audioCount_, audio);
    EXPECT_EQ(m->videoCount_, video);
    avformat_close_input(&fmt);
}

// rotated90.mp4 cannot join this list: its context reports the turned size, while codecpar holds
// the stored one, so the width and height checks would fail.
INSTANTIATE_TEST_SUITE_P(Media, MovieInfo,
                         ::testing::Values("h264_bframes.mp4", "vp9.webm", "mpeg4.avi",
                                           "two_audio.mkv", "audio_aac.m4a", "audio_mp3.mp3",
                                           "h264_10bit.mp4", "odd_318x242.mp4", "vfr.mkv"));

TEST(MovieInfo, KnownShapes) {
    ff::MovieCtx* two = ff::getMovieInfo(mediaPath("two_audio.mkv").c_str(), nullptr);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->audioCount_, 2);
    EXPECT_EQ(two->videoCount_, 1);

    ff::MovieCtx* aac = ff::getMovieInfo(mediaPath("audio_aac.m4a").c_str(), nullptr);
    ASSERT_TRUE(aac);
    EXPECT_EQ(aac->videoCount_, 0);
    // 4e6 microseconds is 4 s. The tolerance of 0.1 s allows for compressed audio being cut into
    // whole frames.
    EXPECT_NEAR(double(aac->duration_), 4e6, 0.1e6);

    ff::MovieCtx* h264 = ff::getMovieInfo(mediaPath("h264_bframes.mp4").c_str(), nullptr);
    ASSERT_TRUE(h264);
    ff::StreamCtx const* v = h264->streams_[h264->videoIndex_[0]];
    EXPECT_EQ(v->frameRate_.num, 30000);
    EXPECT_EQ(v->frameRate_.den, 1001);

    // Rotation metadata turns the displayed size.
    ff::MovieCtx* turned = ff::getMovieInfo(mediaPath("rotated90.mp4").c_str(), nullptr);
    ASSERT_TRUE(turned);
    ff::StreamCtx const* r = turned->streams_[turned->videoIndex_[0]];
    EXPECT_EQ(r->width_, 242);
    EXPECT_EQ(r->height_, 318);
}

TEST(MovieInfo, ContextsAreCachedAndOutliveCollection) {
    std::string const path = mediaPath("vp9.webm");
    // Two entry points, one context: whichever call comes first fills the cache, and the other
    // must return the same pointer.
    ff::MovieCtx* a = ff::FFDecoder::probe(path.c_str(), nullptr);
    ff::MovieCtx* b = ff::getMovieInfo(path.c_str(), nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_GE(ff::mem_collection(0), 1u);  // at least the demuxer probing left open
    // The first collection must leave nothing for a second one to release.
    EXPECT_EQ(ff::mem_collection(0), 0u);
    // Still readable and usable after the collection released what hung off it.
    EXPECT_EQ(a->path_, path);
    // Decoding a frame shows that the stream pointers in the context still work, not just its
    // plain fields.
    ff::FFDecoder dec;
    ASSERT_TRUE(dec.open(a->streams_[a->videoIndex_[0]]));
    EXPECT_TRUE(dec.getVideoFrame({{1, 1}, 1, 1, 0}));
}

TEST(MovieInfo, AbortFlagStopsTheOpen) {
    // The flag is already set when the call starts, so the open has to give up and return null.
    std::atomic<bool> abort{true};
    // sample.mp4 is probed by no other test here, so nothing is cached for it.
    EXPECT_EQ(ff::getMovieInfo(mediaPath("sample.mp4").c_str(), &abort), nullptr);
    // The same path must succeed once the flag is cleared: an aborted open may not be remembered
    // as a failure.
    abort = false;
    EXPECT_NE(ff::getMovieInfo(mediaPath("sample.mp4").c_str(), &abort), nullptr);
}

}  // namespace
