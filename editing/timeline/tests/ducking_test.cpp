// Ducking settings on audio tracks: set as one undo step (several tracks'
// too), kept by the file beside other tools' metadata, refused out of range,
// voice on a take's track.
#include "orxt/ducking.h"

#include <gtest/gtest.h>

#include "test_media.h"

namespace orxt {
namespace {

using test::movie;

class DuckingModel : public ::testing::Test {
protected:
    // Runs anew before each test, so no setting carries over from one to the next. SetUp returns
    // void, which lets it use a fatal assertion.
    void SetUp() override { ASSERT_TRUE(editor.addClips({movie("a.mp4", 10)})); }
    Editor editor;  // Video 1 (0), Audio 1 (1)
};

TEST_F(DuckingModel, SetOnATrackAndUndone) {
    // A track that was never set reads as the default Ducking, so callers need no separate check
    // for a missing setting.
    EXPECT_EQ(duckingOf(editor.project().track(1)), Ducking());
    const Ducking music{DuckRole::Music, 9.5, 300};
    ASSERT_TRUE(editor.setDucking(1, music));
    EXPECT_EQ(duckingOf(editor.project().track(1)), music);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(duckingOf(editor.project().track(1)), Ducking());
}

TEST_F(DuckingModel, SeveralTracksAtOnceAreOneUndoStep) {
    ASSERT_TRUE(editor.addTrack(TrackKind::Audio));
    // A new track goes to the end of the list, so its index is the last one.
    const size_t voice = editor.project().tracks.size() - 1;
    const Ducking music{DuckRole::Music, 18, 120};
    const Ducking speech{DuckRole::Voice, 18, 120};
    // The settings are pairs of track index and Ducking. They go in as one step, so the single
    // undo below must clear both tracks.
    ASSERT_TRUE(editor.setDuckings({{1, music}, {voice, speech}}));
    EXPECT_EQ(duckingOf(editor.project().track(1)), music);
    EXPECT_EQ(duckingOf(editor.project().track(voice)), speech);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(duckingOf(editor.project().track(1)), Ducking());
    EXPECT_EQ(duckingOf(editor.project().track(voice)), Ducking());
    // One refused setting leaves every track as it was.
    EXPECT_FALSE(editor.setDuckings({{1, music}, {0, speech}}));
    // The good setting stands first in the list on purpose: if settings were applied one by one as
    // they are checked, track 1 would be left with music after the refusal.
    EXPECT_FALSE(editor.setDuckings({{1, music}, {voice, {DuckRole::Voice, 99, 120}}}));
    EXPECT_EQ(duckingOf(editor.project().track(1)), Ducking());
}

TEST_F(DuckingModel, TheFileKeepsItBesideOtherMetadata) {
    ASSERT_TRUE(editor.setDucking(1, {DuckRole::Music, 12, 200}));
    auto read = readOtio(writeOtio(editor.project()));
    ASSERT_TRUE(read);
    EXPECT_EQ(duckingOf(read.value().track(1)), (Ducking{DuckRole::Music, 12, 200}));
    EXPECT_TRUE(writeOtio(editor.project()).contains("\"ducking\""));
    // Setting the default takes the entry out of the file instead of writing default values.
    ASSERT_TRUE(editor.setDucking(1, Ducking()));
    EXPECT_FALSE(writeOtio(editor.project()).contains("\"ducking\""));
}

// Refusals cover the kind of track, both numbers and the index: the project has two tracks, so 7
// names none.
TEST_F(DuckingModel, RefusesWhatItCannotDo) {
    EXPECT_FALSE(editor.setDucking(0, {DuckRole::Music, 12, 200}));  // a video track
    EXPECT_FALSE(editor.setDucking(1, {DuckRole::Music, -3, 200}));
    EXPECT_FALSE(editor.setDucking(1, {DuckRole::Music, 12, 99999}));
    EXPECT_FALSE(editor.setDucking(7, {DuckRole::Voice, 12, 200}));
    // A setting out of range in a file reads as none.
    Track track;
    track.kind = TrackKind::Audio;
    // The setting lives in the track's raw JSON, under metadata, orx and ducking, which is where
    // the lines below reach in to spoil it.
    setDuckingOf(track, {DuckRole::Music, 12, 200});
    QJsonObject metadata = track.raw.value("metadata").toObject();
    QJsonObject orx = metadata.value("orx").toObject();
    QJsonObject ducking = orx.value("ducking").toObject();
    ducking.insert("amount_db", 500);
    // Qt's JSON objects are values, so the ones taken out above are copies. Each changed level has
    // to be put back into the one around it, from the inside out, or the track would keep its good
    // amount.
    orx.insert("ducking", ducking);
    metadata.insert("orx", orx);
    track.raw.insert("metadata", metadata);
    // One number out of range drops the whole setting, role included; it is not clamped.
    EXPECT_EQ(duckingOf(track), Ducking());
}

TEST_F(DuckingModel, ATakesTrackIsAVoice) {
    MediaInfo take;
    take.path = QStringLiteral("/project/media/Take 1.wav");
    take.hasAudio = true;
    take.sampleRate = 48000;
    // 48000 samples at 48000 a second, so 1 s.
    take.duration = {48000, {48000, 1}};
    ASSERT_TRUE(editor.addTake(take, 0));
    // The project had tracks 0 and 1, so the take has got a new track, and the voice role was set
    // without a call to setDucking.
    EXPECT_EQ(duckingOf(editor.project().track(2)).role, DuckRole::Voice);
}

}  // namespace
}  // namespace orxt
