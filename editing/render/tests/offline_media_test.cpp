// Clips of missing files: the preview's engine draws each as black in its
// place, labelled with the file's name, silent, the other tracks drawn as
// ever and the playback going on through it; an export's engine refuses the
// project, naming every missing file.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui_environment.h"

extern "C" {
#include <libavutil/frame.h>
}

#include "compose_projects.h"
#include "render/project_preview.h"
#include "render/renderer.h"
#include "source_frames.h"
#include "test_project.h"

namespace orxr_test {
namespace {

const std::string kMissing = "/nonexistent/moved away.mp4";
const std::string kAlsoMissing = "/nonexistent/unmounted.mp4";

// render_25 for 10 frames, the missing file for 10, render_25 again for 10;
// sound linked to each.
orxt::Project withMissingCut() {
    // The last cut starts at source frame 20, so in both outer cuts project frame n shows source
    // frame n and the tests can index the source by n.
    return makeProject(
        {{media("render_25.mp4"), 0, 10}, {kMissing, 0, 10}, {media("render_25.mp4"), 20, 10}},
        true, kComposeWidth, kComposeHeight);
}

// The mean stays low when a small label lies on black, while the brightest sample reveals the
// label; the tests need both.
struct Luma {
    double mean = 0;
    int brightest = 0;
};
// `area` is x, y, width, height in luma samples. The luma plane comes first in `values`, so y ×
// width + x finds its sample; the area has to lie inside the picture, as nothing here checks it.
Luma lumaOf(const Samples& s, std::array<int, 4> area) {
    Luma l;
    int64_t sum = 0, n = 0;
    for (int y = area[1]; y < area[1] + area[3]; ++y) {
        for (int x = area[0]; x < area[0] + area[2]; ++x) {
            const int v = s.values[size_t(y) * s.width + x];
            sum += v;
            ++n;
            l.brightest = std::max(l.brightest, v);
        }
    }
    // An area without samples gives 0 instead of dividing by zero.
    l.mean = n ? double(sum) / double(n) : 0;
    return l;
}

// A failure is recorded without ending the test; if no frame came, the caller gets an empty
// Samples of width 0.
Samples pictureOf(orxr::Renderer& r, int64_t n) {
    const AVFrame* frame = nullptr;
    orxr::Status s = r.picture(n, &frame);
    EXPECT_TRUE(s.ok()) << s.message;
    return frame ? samplesOf(frame) : Samples{};
}

float loudestOf(orxr::Renderer& r, int64_t frame) {
    const AVFrame* sound = nullptr;
    const orxr::Status s = r.sound(frame, &sound);
    EXPECT_TRUE(s.ok()) << s.message;
    // -1 keeps a missing frame apart from silence: it fails both the check for sound above 0.05
    // and the one for exactly 0.
    if (!sound) return -1;
    float loudest = 0;
    // Only the first channel is measured.
    const auto* left = reinterpret_cast<const float*>(sound->data[0]);
    for (int i = 0; i < sound->nb_samples; ++i) loudest = std::max(loudest, std::abs(left[i]));
    return loudest;
}

TEST(OfflineMedia, AMissingCutIsBlackWithItsNameAndSilentBetweenTheOthers) {
    orxr::Renderer r;
    // Without this, open refuses a project with a missing file, as the export test below expects.
    r.setShowOffline(true);
    orxr::Status s = r.open(withMissingCut(), "");
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_EQ(r.offlineFiles(), std::set<std::string>{kMissing});
    const auto& source = sourceFrames(media("render_25.mp4"));
    const std::array<int, 4> whole{0, 0, kComposeWidth, kComposeHeight};
    for (int64_t n = 0; n < 30; ++n) {
        const Samples got = pictureOf(r, n);
        if (n < 10 || n >= 20) {
            EXPECT_LE(meanDifference(got, source[size_t(n)]), 3.0) << "frame " << n;
            EXPECT_GT(loudestOf(r, n), 0.05f) << "frame " << n;
            continue;
        }
        // Black, but for the label across the middle.
        EXPECT_LT(lumaOf(got, {0, 0, kComposeWidth, 80}).brightest, 20) << "frame " << n;
        // The label's bright pixels lie inside the whole picture, so only the mean is bounded
        // here; the strip above it is held to near black.
        EXPECT_LT(lumaOf(got, whole).mean, 40) << "frame " << n;
        EXPECT_GT(lumaOf(got, {0, 100, kComposeWidth, 40}).brightest, 200) << "frame " << n;
        // Exactly zero: the missing cut's sound is silence, with nothing left over from its
        // neighbours.
        EXPECT_EQ(loudestOf(r, n), 0.f) << "frame " << n;
    }
}

TEST(OfflineMedia, AMissingPictureInPictureTakesItsPlaceOverTheTrackBelow) {
    orxt::Project p = baseProject(20);
    orxt::Clip pip = clipOf(p, kMissing, 0, 20);
    pip.transform = box(0.5, 0.5, 0.5, 0.5);  // the lower right quarter
    addVideoTrackOf(p, {pip});
    orxr::Renderer r;
    r.setShowOffline(true);
    orxr::Status s = r.open(p, "");
    ASSERT_TRUE(s.ok()) << s.message;
    const auto& source = sourceFrames(media("render_25.mp4"));
    for (int64_t n : {0, 7, 19}) {
        const Samples got = pictureOf(r, n);
        // The quarter starts at 160,120. The areas outside it stop two pixels short and those
        // inside start two pixels in, so samples blended along the border do not count.
        EXPECT_LE(meanDifference(got, source[size_t(n)], {0, 0, kComposeWidth, 118}), 3.0);
        EXPECT_LE(meanDifference(got, source[size_t(n)], {0, 0, 158, kComposeHeight}), 3.0);
        // Only the box's top 30 rows are held to near black; the taller area of the next check may
        // include the label, so that one bounds the mean.
        EXPECT_LT(lumaOf(got, {162, 122, 156, 30}).brightest, 20) << "frame " << n;
        EXPECT_LT(lumaOf(got, {162, 122, 156, 116}).mean, 40) << "frame " << n;
    }
}

TEST(OfflineMedia, AnExportRefusesNamingEveryMissingFile) {
    orxt::Project p = withMissingCut();
    // The second missing file sits on another track, so the message has to gather files across
    // tracks, not stop at the first.
    orxt::Clip other = clipOf(p, kAlsoMissing, 0, 10);
    addVideoTrackOf(p, {other});
    orxr::Renderer r;
    const orxr::Status s = r.open(p, "");
    ASSERT_FALSE(s.ok());
    // The match ends inside the bracket, which leaves the rest of the wording free; the order of
    // the two files is fixed.
    EXPECT_NE(s.message.find(kMissing + ": the file does not exist; " + kAlsoMissing +
                             ": the file does not exist (media offline"),
              std::string::npos)
        << s.message;
}

TEST(OfflineMedia, ThePreviewPlaysThroughAMissingCut) {
    orxr::ProjectPreview preview;
    preview.setProject(withMissingCut(), "");
    preview.setViewSize(kComposeWidth, kComposeHeight);
    preview.play(0);
    int64_t next = 0, sounds = 0;
    // Playback that stalls ends here after 20 s and fails on the counts below instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    orxr::PreviewPicture picture;
    orxr::PreviewSound sound;
    // `next` goes up with each picture taken, so a skipped or repeated frame shows as a mismatch.
    // The loop waits for pictures alone, which is why sounds are drained once more after it.
    while (next < 30 && std::chrono::steady_clock::now() < deadline) {
        while (preview.takePicture(&picture)) EXPECT_EQ(picture.frame, next++);
        while (preview.takeSound(&sound)) ++sounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(next, 30);
    while (preview.takeSound(&sound)) ++sounds;
    // One sound for each frame, the ten of the missing cut included.
    EXPECT_EQ(sounds, 30);
    EXPECT_TRUE(preview.lastError().ok()) << preview.lastError().message;
}

}  // namespace
}  // namespace orxr_test
