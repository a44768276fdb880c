// The render engine on generated sources: frames passed through in the
// decoder's format, frames fitted to the project's size, gaps, the topmost
// track, frames asked for out of order, the sound's length, missing files.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "frame_compare.h"
#include "render/renderer.h"
#include "source_frames.h"
#include "test_project.h"

namespace orxr_test {
namespace {

const AVFrame* pictureOf(orxr::Renderer& r, int64_t n) {
    const AVFrame* frame = nullptr;
    orxr::Status s = r.picture(n, &frame);
    EXPECT_TRUE(s.ok()) << s.message;
    return frame;
}

TEST(RenderEngine, FrameOfOneClipAtTheProjectSizeIsTheDecodersOwn) {
    orxr::Renderer r;
    ASSERT_TRUE(r.open(makeProject({{media("render_25.mp4"), 13, 40}}), "").ok());
    ASSERT_EQ(r.frameCount(), 40);
    const auto& source = sourceFrames(media("render_25.mp4"));
    for (int64_t n = 0; n < r.frameCount(); ++n) {
        const AVFrame* frame = pictureOf(r, n);
        ASSERT_EQ(frame->format, AV_PIX_FMT_YUV420P);
        ASSERT_EQ(compareSamples(samplesOf(frame), source.at(13 + n)), "") << "frame " << n;
    }
    EXPECT_EQ(r.conformedPictures(), 0);
}

TEST(RenderEngine, FramesAskedForOutOfOrderAreTheSourcesFrames) {
    orxr::Renderer r;
    ASSERT_TRUE(r.open(makeProject({{media("render_25.mp4"), 0, 100}}), "").ok());
    const auto& source = sourceFrames(media("render_25.mp4"));
    for (int64_t n : {60, 10, 11, 99, 0, 37, 36}) {
        EXPECT_EQ(compareSamples(samplesOf(pictureOf(r, n)), source.at(n)), "") << "frame " << n;
    }
}

TEST(RenderEngine, FramesInOrderReadEachSourceForward) {
    // Cuts alternating between two sources, each source's cuts in its order:
    // every source is read on from cut to cut, seeking at most once a cut.
    const std::string a = media("render_25.mp4"), b = media("render_10bit.mp4");
    orxr::Renderer r;
    ASSERT_TRUE(
        r.open(makeProject({{a, 3, 10}, {b, 2, 9}, {a, 20, 15}, {b, 14, 12}, {a, 80, 10}}), "")
            .ok());
    const auto& sa = sourceFrames(a);
    for (int64_t n = 0; n < r.frameCount(); ++n) pictureOf(r, n);
    EXPECT_LE(r.sourceSeeks(), 5);
    EXPECT_EQ(compareSamples(samplesOf(pictureOf(r, 46)), sa.at(80)), "");
}

TEST(RenderEngine, SmallerClipIsFittedInsideOnBlack) {
    orxr::Renderer r;
    ASSERT_TRUE(r.open(makeProject({{media("render_small.mp4"), 0, 10}}), "").ok());
    const AVFrame* frame = pictureOf(r, 5);
    ASSERT_EQ(frame->width, 320);
    ASSERT_EQ(frame->height, 240);
    // 160×90 fits as 320×180, 30 rows of black above and below.
    EXPECT_EQ(frame->data[0][0], 16);
    EXPECT_EQ(frame->data[0][239 * frame->linesize[0] + 319], 16);
    int lit = 0;
    for (int x = 0; x < 320; ++x) lit += frame->data[0][120 * frame->linesize[0] + x] > 16;
    EXPECT_GT(lit, 100);
    EXPECT_EQ(r.conformedPictures(), 1);
}

TEST(RenderEngine, GapIsBlackAndTheTopmostTrackWins) {
    orxt::Project p = makeProject({{media("render_25.mp4"), 0, 10}, {"", 0, 5}});
    addVideoTrack(&p, {{"", 0, 3}, {media("render_10bit.mp4"), 20, 4}});
    orxr::Renderer r;
    orxr::Status opened = r.open(p, "");
    ASSERT_TRUE(opened.ok()) << opened.message;
    ASSERT_EQ(r.frameCount(), 15);
    EXPECT_EQ(r.format().pixelFormat, AV_PIX_FMT_YUV420P10LE);  // the deeper source's
    const auto& below = sourceFrames(media("render_25.mp4"));
    const auto& above = sourceFrames(media("render_10bit.mp4"));
    EXPECT_EQ(compareSamples(samplesOf(pictureOf(r, 2)), below.at(2)), "");
    EXPECT_EQ(compareSamples(samplesOf(pictureOf(r, 3)), above.at(20)), "");
    EXPECT_EQ(compareSamples(samplesOf(pictureOf(r, 6)), above.at(23)), "");
    EXPECT_EQ(compareSamples(samplesOf(pictureOf(r, 7)), below.at(7)), "");
    const AVFrame* gap = pictureOf(r, 12);
    EXPECT_EQ(gap->width, 320);
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(gap->data[0])[0], 64);  // 10-bit black
}

TEST(RenderEngine, SoundLastsAsLongAsThePictureToTheSample) {
    // 29.97 fps: a frame is 1601.6 samples, so frames differ in length.
    orxt::Project p = makeProject(
        {{media("render_2997.mkv"), 7, 31}, {"", 0, 4}, {media("render_25.mp4"), 3, 20}}, true, 320,
        240, {30000, 1001});
    orxr::Renderer r;
    ASSERT_TRUE(r.open(p, "").ok());
    ASSERT_TRUE(r.format().hasSound);
    int64_t samples = 0;
    float loudest = 0;
    for (int64_t n = 0; n < r.frameCount(); ++n) {
        const AVFrame* sound = nullptr;
        ASSERT_TRUE(r.sound(n, &sound).ok());
        ASSERT_EQ(sound->pts, samples);
        samples += sound->nb_samples;
        const float* left = reinterpret_cast<const float*>(sound->data[0]);
        for (int i = 0; i < sound->nb_samples; ++i) {
            loudest = std::max(loudest, std::abs(left[i]));
            if (n >= 32 && n < 34) ASSERT_EQ(left[i], 0.f) << "the gap is silent";
        }
    }
    EXPECT_EQ(samples, r.firstSample(r.frameCount()));
    EXPECT_EQ(samples, (55LL * 48000 * 1001 + 15000) / 30000);
    EXPECT_GT(loudest, 0.05f);  // the tone of 1/8, mono spread over two channels
    EXPECT_LE(loudest, 1.f);
}

TEST(RenderEngine, SoundOfEachCutIsAtItsFrameToTheSample) {
    // Clicks at 0.5, 1.0 and 1.5 s of a 44.1 kHz source; the cuts start at
    // source frames 10 (0.4 s) and 35 (1.4 s), the second at project frame 20.
    const std::string path = media("render_clicks.mkv");
    orxr::Renderer r;
    ASSERT_TRUE(r.open(makeProject({{path, 10, 20}, {path, 35, 10}}), "").ok());
    std::vector<float> left;
    for (int64_t n = 0; n < r.frameCount(); ++n) {
        const AVFrame* sound = nullptr;
        ASSERT_TRUE(r.sound(n, &sound).ok());
        const float* samples = reinterpret_cast<const float*>(sound->data[0]);
        left.insert(left.end(), samples, samples + sound->nb_samples);
    }
    ASSERT_EQ(left.size(), 30u * 1920);
    std::vector<int64_t> peaks;
    for (size_t i = 1; i + 1 < left.size(); ++i) {
        if (left[i] > 0.2f && left[i] >= left[i - 1] && left[i] > left[i + 1]) {
            peaks.push_back(static_cast<int64_t>(i));
        }
    }
    const std::vector<int64_t> expected = {4800, 28800, 38400 + 4800};  // 0.1, 0.6, 0.9 s
    ASSERT_EQ(peaks.size(), expected.size());
    for (size_t i = 0; i < peaks.size(); ++i) {
        // Within a sample, though Matroska rounds the sound's times to milliseconds.
        EXPECT_LE(std::abs(peaks[i] - expected[i]), 1) << "click " << i << " at " << peaks[i];
    }
}

TEST(RenderEngine, MissingOrDamagedSourceIsNamed) {
    orxr::Renderer missing;
    orxr::Status s = missing.open(makeProject({{"/nonexistent/clip.mp4", 0, 5}}), "");
    EXPECT_NE(s.message.find("/nonexistent/clip.mp4"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find("does not exist"), std::string::npos) << s.message;

    orxr::Renderer damaged;
    s = damaged.open(makeProject({{media("render_damaged.mp4"), 0, 5}}), "");
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message.find("render_damaged.mp4"), std::string::npos) << s.message;
}

}  // namespace
}  // namespace orxr_test
