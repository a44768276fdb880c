// Several tracks composed by the engine, against what ffmpeg's own filters
// (scale, overlay, xfade, acrossfade) make of the same sources at the same
// places (media/make_media.sh writes those references, lossless): a picture
// in picture with a see-through watermark, one moving by keyframes, a
// dissolve with its sound's crossfade; and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "gui_environment.h"

extern "C" {
#include <libavutil/frame.h>
}

#include "compose_projects.h"
#include "render/renderer.h"
#include "source_frames.h"
#include "test_project.h"

namespace orxr_test {
namespace {

Samples pictureOf(orxr::Renderer& r, int64_t n) {
    const AVFrame* frame = nullptr;
    orxr::Status s = r.picture(n, &frame);
    EXPECT_TRUE(s.ok()) << s.message;
    return frame ? samplesOf(frame) : Samples{};
}

// At most 3 levels apart on average at every frame, the whole picture and
// each given area alone.
void expectLikeReference(orxr::Renderer& r, const std::string& reference, int64_t frames,
                         const std::vector<std::array<int, 4>>& areas) {
    const auto& expected = sourceFrames(media(reference));
    ASSERT_GE(expected.size(), static_cast<size_t>(frames));
    for (int64_t n = 0; n < frames; ++n) {
        const Samples got = pictureOf(r, n);
        EXPECT_LE(meanDifference(got, expected[n]), 3.0) << "frame " << n;
        for (const auto& area : areas)
            EXPECT_LE(meanDifference(got, expected[n], area), 3.0)
                << "frame " << n << " at " << area[0] << "," << area[1];
    }
}

TEST(RenderCompose, PictureInPictureAndWatermarkAreWhereOverlayPutsThem) {
    orxr::Renderer r;
    orxr::Status s = r.open(pipProject(), "");
    ASSERT_TRUE(s.ok()) << s.message;
    expectLikeReference(r, "render_ref_pip.mkv", 40, pipAreas());
}

TEST(RenderCompose, KeyframesMoveThePictureToTheInterpolatedPixelAtEachFrame) {
    orxt::Project p = baseProject(40);
    orxt::Clip pip = clipOf(p, media("render_b.mp4"), 0, 40);
    // 80 pixels in 20 frames: 4 a frame, then still.
    pip.keys = {{0, box(0, 0.375, 0.5, 0.5), orxt::Easing::Linear},
                {20, box(0.25, 0.375, 0.5, 0.5), orxt::Easing::Linear}};
    addVideoTrackOf(p, {pip});
    orxr::Renderer r;
    ASSERT_TRUE(r.open(p, "").ok());
    const auto& expected = sourceFrames(media("render_ref_moving.mkv"));
    for (int64_t n = 0; n < 40; ++n) {
        const int x = static_cast<int>(std::min<int64_t>(4 * n, 80));
        const Samples got = pictureOf(r, n);
        EXPECT_LE(meanDifference(got, expected[n]), 3.0) << "frame " << n;
        EXPECT_LE(meanDifference(got, expected[n], {x, 90, 2, 120}), 3.0) << "frame " << n;
        EXPECT_LE(meanDifference(got, expected[n], {x + 158, 90, 2, 120}), 3.0) << "frame " << n;
    }
}

TEST(RenderCompose, ADissolveMixesAsXfadeDoes) {
    orxr::Renderer r;
    orxr::Status s = r.open(dissolveProject(), "");
    ASSERT_TRUE(s.ok()) << s.message;
    ASSERT_EQ(r.frameCount(), 80);
    expectLikeReference(r, "render_ref_dissolve.mkv", 80, {});
}

TEST(RenderCompose, TheSoundCrossfadesAsAcrossfadeDoes) {
    const std::vector<float> reference = rawSound(media("render_ref_crossfade.f32"));
    orxr::Renderer r;
    ASSERT_TRUE(r.open(dissolveProject(), "").ok());
    double signal = 0, error = 0;
    int64_t at = 0;
    // The crossfade (frames 35-44) and a frame on either side.
    for (int64_t n = 0; n < 80; ++n) {
        const AVFrame* sound = nullptr;
        ASSERT_TRUE(r.sound(n, &sound).ok());
        for (int i = 0; i < sound->nb_samples; ++i, ++at) {
            if (n < 34 || n > 45 || 2 * at + 1 >= static_cast<int64_t>(reference.size())) continue;
            for (int c = 0; c < 2; ++c) {
                const double want = reference[2 * at + c];
                const double got = reinterpret_cast<const float*>(sound->data[c])[i];
                signal += want * want;
                error += (got - want) * (got - want);
            }
        }
    }
    ASSERT_GT(signal, 0);
    EXPECT_LT(10 * std::log10(error / signal), -40.0);
}

struct Overlay {
    const char* name;
    std::function<orxt::Clip(orxt::Project&)> clip;
};

class Overlays : public testing::TestWithParam<Overlay> {};

// Put in the lower left quarter, a still or a text changes the picture there
// and nowhere else.
TEST_P(Overlays, AreDrawnInsideTheirBoxAlone) {
    orxt::Project p = baseProject(3);
    orxt::Clip clip = GetParam().clip(p);
    clip.transform = box(0, 0.5, 0.5, 0.5);
    addVideoTrackOf(p, {clip});
    orxr::Renderer r;
    orxr::Status s = r.open(p, "");
    ASSERT_TRUE(s.ok()) << s.message;
    const auto& below = sourceFrames(media("render_25.mp4"));
    const Samples got = pictureOf(r, 1);
    EXPECT_GT(meanDifference(got, below[1], {0, 120, 160, 120}), 8.0);
    EXPECT_LE(meanDifference(got, below[1], {0, 0, 320, 118}), 2.0);
    EXPECT_LE(meanDifference(got, below[1], {162, 120, 158, 120}), 2.0);
}

const Overlay kOverlays[] = {
    {"Svg",
     [](orxt::Project& p) {
         return clipOf(p, media("render_logo.svg"), 0, 3, orxt::MediaKind::Image);
     }},
    {"ChineseText",
     [](orxt::Project& p) {
         orxt::Clip text = clipOf(p, "", 0, 3, orxt::MediaKind::Text);
         text.mediaUrl.clear();
         text.text = QStringLiteral("你好，世界\nOrx");
         text.textStyle.sizePx = 90;
         text.textStyle.outlinePx = 4;
         text.textStyle.shadowPx = 6;
         return text;
     }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, Overlays, testing::ValuesIn(kOverlays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderCompose, AHiddenVideoTrackIsNotDrawn) {
    // The picture in picture's track hidden: the picture below alone.
    orxt::Project p = baseProject(5);
    addVideoTrackOf(p, {clipOf(p, media("render_b.mp4"), 0, 5)});
    p.editTrack(p.tracks.size() - 1).mute = true;
    orxr::Renderer r;
    const orxr::Status s = r.open(p, "");
    ASSERT_TRUE(s.ok()) << s.message;
    const auto& below = sourceFrames(media("render_25.mp4"));
    for (int64_t n = 0; n < 5; ++n) EXPECT_LE(meanDifference(pictureOf(r, n), below[n]), 3.0);
}

// A picture placed elsewhere (a handle dragged) is taken without opening the
// sources again and drawn as an engine opened on the new project draws it;
// any other change is left to a fresh open.
TEST(RenderCompose, APictureMovedInPlaceIsDrawnAsAFreshEngineDrawsIt) {
    orxt::Project p = pipProject();
    orxr::Renderer r;
    ASSERT_TRUE(r.open(p, "").ok());
    pictureOf(r, 10);
    orxt::Project moved = p;
    auto& pip = std::get<orxt::Clip>(moved.editTrack(1).items.at(0));
    pip.transform = box(0.1, 0.2, 0.4, 0.4);
    pip.keys = {{0, box(0, 0, 0.5, 0.5), orxt::Easing::EaseOut}, {20, box(0.3, 0.1, 0.6, 0.6)}};
    ASSERT_TRUE(r.replacePlacements(moved));
    orxr::Renderer fresh;
    ASSERT_TRUE(fresh.open(moved, "").ok());
    for (int64_t n : {10, 11, 30})
        EXPECT_EQ(meanDifference(pictureOf(r, n), pictureOf(fresh, n)), 0.0) << "frame " << n;

    orxt::Project trimmed = moved;
    std::get<orxt::Clip>(trimmed.editTrack(1).items.at(0)).source.duration -= 1;
    EXPECT_FALSE(r.replacePlacements(trimmed));
    orxt::Project moreTracks = moved;
    moreTracks.addTrack(orxt::TrackKind::Video, QStringLiteral("V"));
    EXPECT_FALSE(r.replacePlacements(moreTracks));
    orxt::Project hidden = moved;
    hidden.editTrack(1).mute = true;
    EXPECT_FALSE(r.replacePlacements(hidden));
    // Refused, the engine draws what it had.
    EXPECT_EQ(meanDifference(pictureOf(r, 12), pictureOf(fresh, 12)), 0.0);
}

class PastTheRightEdge : public testing::TestWithParam<int> {};

// A picture in picture that runs out of the frame on the right (the last
// `GetParam()` columns of the 320 show it) is cut at the edge: nothing of it
// comes back in at the left of the rows below.
TEST_P(PastTheRightEdge, IsCutThereAndNothingWrapsToTheLeft) {
    orxt::Project p = baseProject(3);
    orxt::Clip pip = clipOf(p, media("render_b.mp4"), 0, 3);
    pip.transform = box((320.0 - GetParam()) / 320, 0.25, 0.45, 0.45);
    addVideoTrackOf(p, {pip});
    orxr::Renderer r;
    ASSERT_TRUE(r.open(p, "").ok());
    const auto& below = sourceFrames(media("render_25.mp4"));
    const Samples got = pictureOf(r, 1);
    EXPECT_LE(meanDifference(got, below[1], {0, 0, 4, 240}), 1.0);
    // The picture is there.
    EXPECT_GT(meanDifference(got, below[1], {320 - GetParam(), 80, GetParam(), 40}), 8.0);
}

INSTANTIATE_TEST_SUITE_P(Columns, PastTheRightEdge, testing::Values(93, 94, 95, 97, 101, 122));

TEST(RenderCompose, AnImageThatDoesNotDecodeIsNamedAtOpen) {
    orxt::Project p = baseProject(10);
    addVideoTrackOf(p, {clipOf(p, media("render_bad.png"), 0, 10, orxt::MediaKind::Image)});
    orxr::Renderer r;
    const orxr::Status s = r.open(p, "");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message.find("render_bad.png: the picture cannot be read"), std::string::npos)
        << s.message;
}

TEST(RenderCompose, TransformsOfNoSizeOrNoNumberDrawNothingAndDoNotCrash) {
    // Made in code, past the model's checks: the engine still draws the rest.
    orxt::Project p = baseProject(5);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    orxt::Clip none = clipOf(p, media("render_b.mp4"), 0, 5);
    none.transform = box(0.1, 0.1, 0, 0.5);
    addVideoTrackOf(p, {none});
    orxt::Clip lost = clipOf(p, media("render_logo.png"), 0, 5, orxt::MediaKind::Image);
    lost.transform = box(nan, 0, nan, 1);
    lost.transform.rotation = nan;
    addVideoTrackOf(p, {lost});
    orxr::Renderer r;
    ASSERT_TRUE(r.open(p, "").ok());
    const auto& below = sourceFrames(media("render_25.mp4"));
    for (int64_t n = 0; n < 5; ++n) EXPECT_LE(meanDifference(pictureOf(r, n), below[n]), 3.0);
}

TEST(RenderCompose, ATransitionLongerThanItsClipsEndsWithAReason) {
    // Also past the model's checks: 30 frames of a 10-frame clip.
    orxt::Project p = makeProject({}, false, kComposeWidth, kComposeHeight);
    orxt::Transition longer;
    longer.inOffset = longer.outOffset = 30;
    p.editTrack(0).items = {clipOf(p, media("render_25.mp4"), 90, 10), longer,
                            clipOf(p, media("render_b.mp4"), 0, 10)};
    orxr::Renderer r;
    ASSERT_TRUE(r.open(p, "").ok());
    std::string why;
    for (int64_t n = 0; n < r.frameCount() && why.empty(); ++n) {
        const AVFrame* frame = nullptr;
        why = r.picture(n, &frame).message;
    }
    EXPECT_NE(why.find("render_25.mp4"), std::string::npos) << why;
}

}  // namespace
}  // namespace orxr_test
