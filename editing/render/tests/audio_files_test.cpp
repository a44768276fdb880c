// Audio files on an audio track: WAV, FLAC, MP3, AAC and Opus of the same
// signal (silence, then a 1 kHz tone from 1 s to 2 s) each play in the
// project's sound at their place, whatever delay the codec adds at the
// start of its stream.
#include <gtest/gtest.h>

#include <cmath>

#include "project_sound.h"
#include "test_project.h"

namespace orxr_test {
namespace {

constexpr int kRate = 48000;

struct AudioCase {
    const char* file;
    double toleranceMs;  // how far a lossy codec may smear the tone's onset
};

class AudioFiles : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioFiles, ToneStartsAtItsSecondAtItsLevel) {
    orxt::Project p = makeProject({{media("render_25.mp4"), 0, 75}}, false);
    const size_t track = p.addTrack(orxt::TrackKind::Audio, "Music");
    orxt::Clip clip;
    clip.id = p.newClipId();
    clip.mediaUrl = QString::fromStdString(media(GetParam().file));
    clip.source = {0, 3 * kRate};
    p.editTrack(track).items.push_back(clip);

    std::string error;
    const std::vector<float> left = projectSoundLeft(p, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(left.size(), 3u * kRate);
    std::size_t onset = 0;
    while (onset < left.size() && std::abs(left[onset]) < 0.1f) ++onset;
    EXPECT_NEAR(static_cast<double>(onset) / kRate * 1000, 1000.0, GetParam().toleranceMs);
    double sum = 0;
    for (std::size_t i = kRate * 5 / 4; i < kRate * 7 / 4; ++i) sum += double(left[i]) * left[i];
    const double rms = std::sqrt(sum / (kRate / 2));
    const double quiet = std::abs(left[kRate / 2]) + std::abs(left[kRate * 5 / 2]);
    EXPECT_GT(rms, 0.1) << "the tone is heard";
    EXPECT_LT(quiet, 0.01) << "silence before and after";
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFiles,
                         ::testing::Values(AudioCase{"tone_burst.wav", 0.1},
                                           AudioCase{"tone_burst.flac", 0.1},
                                           AudioCase{"tone_burst.mp3", 1.0},
                                           AudioCase{"tone_burst.m4a", 1.0},
                                           AudioCase{"tone_burst.opus", 1.0}),
                         [](const ::testing::TestParamInfo<AudioCase>& info) {
                             std::string name = info.param.file;
                             return name.substr(name.find('.') + 1);
                         });

}  // namespace
}  // namespace orxr_test
