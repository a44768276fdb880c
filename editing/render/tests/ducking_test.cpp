// Ducking in the render engine, on the sound the export writes: a music
// track of a steady tone drops by its amount under a voice track's clip,
// over its ramps, and comes back; without roles nothing changes.
#include "orxt/ducking.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orxt/editor.h"
#include "project_sound.h"
#include "test_project.h"

namespace orxr_test {
namespace {

constexpr int kRate = 48000;

// The project: 4 s of picture; the music (a steady 1 kHz tone) over all of
// it; the voice (a file of silence, so that only the music is heard) from
// 1.5 to 2.5 s.
orxt::Project duckedProject(orxt::DuckRole musicRole, orxt::DuckRole voiceRole) {
    orxt::Project p = makeProject({{media("render_25.mp4"), 0, 100}}, false);
    auto addClip = [&p](size_t track, const std::string& file, int64_t at, int64_t samples) {
        orxt::Track& t = p.editTrack(track);
        if (at > 0) t.items.push_back(orxt::Gap{at, {}});
        orxt::Clip clip;
        clip.id = p.newClipId();
        clip.mediaUrl = QString::fromStdString(file);
        clip.source = {0, samples};
        t.items.push_back(clip);
    };
    const size_t music = p.addTrack(orxt::TrackKind::Audio, "Music");
    addClip(music, media("duck_music.wav"), 0, 4 * kRate);
    const size_t voice = p.addTrack(orxt::TrackKind::Audio, "Voice");
    addClip(voice, media("duck_voice.wav"), kRate * 3 / 2, kRate);
    // As the ducking dialog sets them: both tracks in one edit.
    orxt::Editor editor(p);
    EXPECT_TRUE(editor.setDuckings({{music, {musicRole, 12, 200}}, {voice, {voiceRole, 12, 200}}}));
    return editor.project();
}

std::vector<float> leftChannel(const orxt::Project& project) {
    std::string error;
    std::vector<float> left = projectSoundLeft(project, &error);
    EXPECT_TRUE(error.empty()) << error;
    return left;
}

// The RMS of 10 ms (ten periods of the tone) around second `t`.
double levelAt(const std::vector<float>& s, double t) {
    const auto from = static_cast<std::size_t>(t * kRate) - kRate / 200;
    double sum = 0;
    for (std::size_t i = from; i < from + kRate / 100; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / (kRate / 100));
}

TEST(Ducking, MusicDropsUnderTheVoiceWithRamps) {
    const auto sound = leftChannel(duckedProject(orxt::DuckRole::Music, orxt::DuckRole::Voice));
    ASSERT_EQ(sound.size(), 4u * kRate);
    const double full = levelAt(sound, 0.5);
    ASSERT_GT(full, 0.1);
    const double under = std::pow(10.0, -12.0 / 20);  // 0.251
    struct Point {
        double t, gain;
    };
    // Ramps of 200 ms end at the voice's start (1.5 s) and start at its end (2.5 s).
    for (const Point& p : {Point{1.0, 1.0}, Point{1.29, 1.0}, Point{1.4, 1 - (1 - under) / 2},
                           Point{1.6, under}, Point{2.0, under}, Point{2.45, under},
                           Point{2.6, 1 - (1 - under) / 2}, Point{2.8, 1.0}, Point{3.5, 1.0}}) {
        EXPECT_NEAR(levelAt(sound, p.t) / full, p.gain, 0.02) << "at " << p.t << " s";
    }
    // In decibels, as a meter on the exported sound reads it.
    EXPECT_NEAR(20 * std::log10(levelAt(sound, 2.0) / full), -12.0, 0.1);
}

TEST(Ducking, NothingChangesWithoutAVoiceOrAMusicTrack) {
    for (auto roles : {std::make_pair(orxt::DuckRole::None, orxt::DuckRole::Voice),
                       std::make_pair(orxt::DuckRole::Music, orxt::DuckRole::None)}) {
        const auto sound = leftChannel(duckedProject(roles.first, roles.second));
        ASSERT_EQ(sound.size(), 4u * kRate);
        EXPECT_NEAR(levelAt(sound, 2.0) / levelAt(sound, 0.5), 1.0, 0.01);
    }
}

// The same stretch read after a seek is what a reading through gives.
TEST(Ducking, GainDependsOnTheProjectAloneNotOnWhatWasMixedBefore) {
    orxt::Project p = duckedProject(orxt::DuckRole::Music, orxt::DuckRole::Voice);
    const auto through = leftChannel(p);
    // The same project from 1.4 s (in the ramp): its sound, read from there.
    orxt::Project later = p;
    for (size_t t = 0; t < later.tracks.size(); ++t) {
        const int64_t cut = later.track(t).kind == orxt::TrackKind::Video ? 35 : 35 * 1920;
        orxt::Track& track = later.editTrack(t);
        track.items.insert(track.items.begin(), orxt::Gap{cut, {}});
    }
    const auto shifted = leftChannel(later);
    ASSERT_EQ(shifted.size(), through.size() + 35u * 1920);
    for (std::size_t i = 0; i < through.size(); ++i)
        ASSERT_FLOAT_EQ(shifted[i + 35 * 1920], through[i]) << i;
}

}  // namespace
}  // namespace orxr_test
