// Playing across cuts: the reader of each next clip made ready at its in-point
// before the cut (the same file elsewhere, mid-GOP), the sound joined at each
// cut without a step, and the preview's hand-over of pictures and sound.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

#include "frame_compare.h"
#include "render/project_preview.h"
#include "render/renderer.h"
#include "source_frames.h"
#include "test_project.h"

namespace orxr_test {
namespace {

using Clock = std::chrono::steady_clock;

// Polls `done` until it holds or 20 s pass (a sanitized build decodes slowly).
template <typename F>
bool waitFor(F done) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Cuts of one file, each into the middle of a group of pictures (a key frame every 25).
const std::vector<Cut>& midGopCuts() {
    static const std::vector<Cut> cuts = {{media("render_25.mp4"), 0, 12},
                                          {media("render_25.mp4"), 36, 10},
                                          {media("render_25.mp4"), 13, 9},
                                          {media("render_25.mp4"), 61, 11},
                                          {media("render_25.mp4"), 88, 8}};
    return cuts;
}

TEST(CutPlayback, NextClipsReaderIsReadyAtItsInPointAndShowsItsFrames) {
    orxr::Renderer r;
    ASSERT_TRUE(r.open(makeProject(midGopCuts(), false), "").ok());
    r.setLookAhead(25);
    const auto& source = sourceFrames(media("render_25.mp4"));
    int64_t at = 0;
    int64_t cutsMadeReady = 0;
    for (const Cut& cut : midGopCuts()) {
        if (at > 0) {
            // Each cut's reader was made ready while the clip before it played.
            ASSERT_TRUE(waitFor([&] { return r.preparedReaders() >= cutsMadeReady + 1; }))
                << "cut at frame " << at;
            ++cutsMadeReady;
        }
        for (int64_t i = 0; i < cut.frames; ++i) {
            const AVFrame* frame = nullptr;
            ASSERT_TRUE(r.picture(at + i, &frame).ok());
            ASSERT_EQ(compareSamples(samplesOf(frame), source.at(cut.start + i)), "")
                << "project frame " << at + i;
        }
        at += cut.frames;
    }
    EXPECT_EQ(r.preparedReaders(), 4);
}

TEST(CutPlayback, SoundCrossesACutWithoutAStep) {
    // A 440 Hz tone of 1/8 turns 0.6 of a cycle a frame: each clip ends on
    // another phase than the next one starts with (no two a multiple of 5
    // frames apart), so the cuts, joined as they stand, step.
    orxr::Renderer r;
    ASSERT_TRUE(r.open(makeProject(midGopCuts()), "").ok());
    std::vector<float> left;
    for (int64_t n = 0; n < r.frameCount(); ++n) {
        const AVFrame* sound = nullptr;
        ASSERT_TRUE(r.sound(n, &sound).ok());
        const float* samples = reinterpret_cast<const float*>(sound->data[0]);
        left.insert(left.end(), samples, samples + sound->nb_samples);
    }
    // The tone moves at most 2π × 440 / 48000 × 1/8 ≈ 0.0072 a sample.
    int64_t at = 0;
    for (size_t c = 0; c + 1 < midGopCuts().size(); ++c) {
        at += midGopCuts()[c].frames;
        const size_t cut = static_cast<size_t>(r.firstSample(at));
        float step = 0;
        for (size_t i = cut - 48; i < cut + 480; ++i)
            step = std::max(step, std::abs(left[i + 1] - left[i]));
        EXPECT_LT(step, 0.02f) << "cut at frame " << at;
    }
}

TEST(CutPlayback, PreviewHandsOverEveryFrameInOrderWithItsSound) {
    orxr::ProjectPreview preview;
    preview.setProject(makeProject(midGopCuts()), "");
    preview.setViewSize(160, 200);
    ASSERT_EQ(preview.frameCount(), 50);

    preview.show(30);
    orxr::PreviewPicture picture;
    ASSERT_TRUE(waitFor([&] { return preview.takePicture(&picture); }));
    EXPECT_EQ(picture.frame, 30);
    EXPECT_EQ(picture.width, 160);  // 320 × 240 fitted inside 160 × 200
    EXPECT_EQ(picture.height, 120);
    EXPECT_EQ(picture.rgba.size(), 160u * 120 * 4);

    preview.play(5);
    int64_t nextPicture = 5;
    int64_t nextSound = 5;
    int64_t sample = preview.firstSample(5);
    ASSERT_TRUE(waitFor([&] {
        orxr::PreviewSound sound;
        while (preview.takeSound(&sound)) {
            EXPECT_EQ(sound.frame, nextSound++);
            EXPECT_EQ(sound.firstSample, sample);
            sample += static_cast<int64_t>(sound.samples.size()) / 2;
        }
        while (preview.takePicture(&picture)) EXPECT_EQ(picture.frame, nextPicture++);
        return nextPicture == 50 && nextSound == 50;
    }));
    EXPECT_EQ(sample, preview.firstSample(50));
    EXPECT_TRUE(preview.renderedToEnd());
    EXPECT_TRUE(preview.lastError().ok()) << preview.lastError().message;
}

TEST(CutPlayback, PreviewOfAMissingFileShowsItOffline) {
    orxr::ProjectPreview preview;
    preview.setProject(makeProject({{media("no_such_file.mp4"), 0, 10}}), "");
    preview.show(0);
    orxr::PreviewPicture picture;
    ASSERT_TRUE(waitFor([&] { return preview.takePicture(&picture); }));
    EXPECT_EQ(picture.frame, 0);
    EXPECT_TRUE(preview.lastError().ok()) << preview.lastError().message;
}

}  // namespace
}  // namespace orxr_test
