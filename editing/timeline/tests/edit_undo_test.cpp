// Every edit changes the saved project, its undo restores the saved form
// byte for byte, and its redo brings the edit back.
#include <gtest/gtest.h>

#include <functional>

#include "test_media.h"

namespace orxt {
namespace {

using test::movie;
using test::saved;

// Video 1: a (300 frames) b (240) c (180); Audio 1: their sound, linked;
// Audio 2: music (120 frames' worth), alone.
struct Fixture {
    Editor editor;
    ClipId a = 0, b = 0, c = 0, aSound = 0, music = 0;

    // Tracks come out as 0 for video, 1 for the movies' sound and 2 for the music, so a track
    // added by a case is number 3. EXPECT is used because a fatal assertion cannot return from a
    // constructor.
    Fixture() {
        EXPECT_TRUE(editor.addClips({movie("a.mp4", 10), movie("b.mp4", 8), movie("c.mp4", 6)}));
        EXPECT_TRUE(editor.addTrack(TrackKind::Audio));
        MediaInfo song;
        song.path = QStringLiteral("/media/song.flac");
        song.hasAudio = true;
        song.sampleRate = 44100;
        // The length counts in the song's own samples, 4 s at 44100 a second, which is about 120
        // project frames.
        song.duration = {4 * 44100, {44100, 1}};
        EXPECT_TRUE(editor.addClips({song}));
        const auto video = test::clipsOn(editor.project(), 0);
        a = video.at(0), b = video.at(1), c = video.at(2);
        aSound = test::clipsOn(editor.project(), 1).at(0);
        // The song went after the movies' end, on the first audio track: put it on the second.
        music = test::clipsOn(editor.project(), 1).back();
        EXPECT_TRUE(editor.move(music, 2, 30));
        // Ends the move, so that a case that moves the music again starts a step of its own.
        // Merged with this one, its undo would go back past the state the test saved.
        editor.endDrag();
    }
};

// An edit may take several steps. It returns the first failure, or success when all of them
// worked.
struct EditCase {
    const char* name;
    std::function<Status(Fixture&)> edit;
};

class EditAndUndo : public testing::TestWithParam<EditCase> {};

TEST_P(EditAndUndo, UndoRestoresTheSavedProjectExactly) {
    Fixture f;
    const QByteArray before = saved(f.editor.project());
    // The history already holds the steps of the fixture, so the case's own steps are counted from
    // here.
    const size_t start = f.editor.history().index();
    const Status status = GetParam().edit(f);
    ASSERT_TRUE(status) << status.message().toStdString();
    const QByteArray after = saved(f.editor.project());
    // An edit that reported success without changing anything would make the undo check below pass
    // for nothing.
    ASSERT_NE(after, before);
    // Counted from the history and not fixed at one, since a case may make two or three edits, and
    // merged edits count once.
    const size_t steps = f.editor.history().index() - start;
    for (size_t i = 0; i < steps; ++i) ASSERT_TRUE(f.editor.undo());
    EXPECT_EQ(saved(f.editor.project()), before);
    // The reopened form of the restored project is the same too.
    auto reread = readOtio(saved(f.editor.project()));
    ASSERT_TRUE(reread) << reread.message().toStdString();
    EXPECT_EQ(saved(reread.value()), before);
    // Redo has to start from the fully undone state, and takes the same number of steps forward.
    for (size_t i = 0; i < steps; ++i) ASSERT_TRUE(f.editor.redo());
    EXPECT_EQ(saved(f.editor.project()), after);
}

// The edits are the arguments, so they have all run, from left to right as a braced list
// guarantees, before this looks at any result. A failed first edit therefore does not stop the
// second; it only decides which message is returned.
Status steps(std::initializer_list<Status> all) {
    for (const auto& s : all)
        if (!s) return s;
    return Status::success();
}

// Frames are picked against the clips' bounds: a covers 0 to 299, b 300 to 539 and c 540 to 719.
// An insert at 300 falls between two clips and one at 100 inside a, while the split at 301 leaves
// a first part of a single frame.
const EditCase kEdits[] = {
    {"AddSeveral",
     [](Fixture& f) {
         return f.editor.addClips({movie("d.mp4", 2), movie("e.mp4", 3)});
     }},
    {"AddSilent",
     [](Fixture& f) {
         return f.editor.addClips({movie("s.mp4", 2, {25, 1}, false)});
     }},
    {"InsertBetweenClips",
     [](Fixture& f) { return f.editor.insertClips({movie("d.mp4", 2)}, 300); }},
    {"InsertSeveralIntoAClip",
     [](Fixture& f) {
         return f.editor.insertClips({movie("d.mp4", 2), movie("e.mp4", 3)}, 100);
     }},
    {"TrimInLater", [](Fixture& f) { return f.editor.trimIn(f.b, 5); }},
    {"TrimInBackIntoTheGap",
     [](Fixture& f) {
         // The comma expression calls endDrag between the two trims and yields the second one's
         // Status. Without it both trims could merge into one step of 2 frames, and trimming back
         // into the gap would not be tested as an edit of its own.
         return steps({f.editor.trimIn(f.b, 5), (f.editor.endDrag(), f.editor.trimIn(f.b, -3))});
     }},
    {"TrimOutEarlier", [](Fixture& f) { return f.editor.trimOut(f.a, -7); }},
    {"TrimOutOfTheLastClip",
     [](Fixture& f) {
         return steps({f.editor.trimOut(f.c, -20), (f.editor.endDrag(), f.editor.trimOut(f.c, 2))});
     }},
    {"TrimTheSoundAloneOnceUnlinked",
     [](Fixture& f) {
         // The link has to go first, as a trim of linked sound takes the picture with it.
         return steps({f.editor.setLinked({f.aSound}, false), f.editor.trimOut(f.aSound, -9)});
     }},
    {"Split", [](Fixture& f) { return f.editor.split(f.b, 301); }},
    {"Lift", [](Fixture& f) { return f.editor.lift({f.b}); }},
    {"LiftTheLast", [](Fixture& f) { return f.editor.lift({f.c}); }},
    {"RippleDelete", [](Fixture& f) { return f.editor.rippleDelete({f.a}); }},
    {"RippleDeleteSeveral",
     [](Fixture& f) {
         // The clips lie on different tracks, and are named in one call.
         return f.editor.rippleDelete({f.a, f.c, f.music});
     }},
    {"MoveIntoFreeRoom", [](Fixture& f) { return f.editor.move(f.c, 0, 1000); }},
    {"MoveToAnotherTrack",
     [](Fixture& f) {
         // The clip keeps its start at frame 300 and changes its track, so the free place on the
         // new track comes after a gap.
         return steps({f.editor.addTrack(TrackKind::Video), f.editor.move(f.b, 3, 300)});
     }},
    {"MoveTheMusic", [](Fixture& f) { return f.editor.move(f.music, 2, 0); }},
    {"Reorder", [](Fixture& f) { return f.editor.reorder(f.c, f.a); }},
    {"ReorderToTheEnd", [](Fixture& f) { return f.editor.reorder(f.a, 0); }},
    {"Unlink", [](Fixture& f) { return f.editor.setLinked({f.a}, false); }},
    {"LinkTheMusic",
     [](Fixture& f) {
         return f.editor.setLinked({f.c, f.music}, true);
     }},
    {"ChangeTheRate",
     [](Fixture& f) {
         ProjectFormat format = f.editor.project().format;
         // The 300 frames of a last 10.01 s, which is 250.25 frames at 25 a second. Positions get
         // rounded, so undo has to bring back the old numbers; converting them again could miss.
         format.frameRate = {25, 1};
         format.sampleRate = 44100;
         return f.editor.setFormat(format);
     }},
    {"ChangeTheSize",
     [](Fixture& f) {
         // Works on a copy of the format, so the rates stay as they are and the size alone
         // changes.
         ProjectFormat format = f.editor.project().format;
         format.width = 1280;
         format.height = 720;
         return f.editor.setFormat(format);
     }},
    {"AddAPicture",
     [](Fixture& f) {
         return steps({f.editor.addTrack(TrackKind::Video),
                       f.editor.addImage(QStringLiteral("/media/logo.svg"), 3, 12, 400)});
     }},
    {"AddText",
     [](Fixture& f) {
         return steps({f.editor.addTrack(TrackKind::Video),
                       f.editor.addText(QStringLiteral("片头"), TextStyle{}, 3, 0, 90)});
     }},
    {"PlaceAPicture",
     [](Fixture& f) {
         Transform t;
         t.x = t.y = 0.5;
         t.width = t.height = 0.25;
         t.rotation = -30;
         return f.editor.setTransform(f.b, t);
     }},
    {"Keyframes",
     [](Fixture& f) {
         Transform small;
         small.width = small.height = 0.5;
         return f.editor.setKeys(f.c, {{0, Transform{}, Easing::EaseOut}, {30, small}});
     }},
    {"ADissolveAndItsCrossfade",
     [](Fixture& f) {
         // The split comes first because the clips are whole movies, with no spare frames at their
         // ends. Inside a there are 150 frames on either side of the cut, and a's id stays with
         // the half before it.
         return steps(
             {f.editor.split(f.a, 150), f.editor.addTransition(f.a, 24, TransitionKind::Dissolve)});
     }},
    {"AFadeThroughBlackReplacingADissolve",
     [](Fixture& f) {
         // The second transition lands on the same cut as the first and takes its place, so
         // undoing it must bring the dissolve back before the next undo removes that.
         return steps({f.editor.split(f.a, 150),
                       f.editor.addTransition(f.a, 24, TransitionKind::Dissolve),
                       f.editor.addTransition(f.a, 10, TransitionKind::FadeBlack)});
     }},
    {"ClipSound", [](Fixture& f) { return f.editor.setClipSound(f.a, 0.5, true, 15, 15); }},
    {"TrackSound", [](Fixture& f) { return f.editor.setTrackSound(2, 0.25, true); }},
};

INSTANTIATE_TEST_SUITE_P(Edits, EditAndUndo, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             // The name goes into the test's name, so it must be unique and made
                             // of letters and digits.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orxt
