// Transforms and their keyframes at frame precision, stills, text,
// transitions and the sound's levels: checked, saved, read back the same,
// and refused with a reason when they make no sense.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_media.h"

namespace orxt {
namespace {

using test::movie;
using test::saved;

// Fields that are not named here keep the defaults of Transform, so a test that needs opacity,
// rotation or a crop sets it on the returned value.
Transform at(double x, double y, double w = 0.5, double h = 0.5) {
    Transform t;
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    return t;
}

// The easing belongs to the key at frame 10. The name becomes part of the test's name, so it has
// to be unique in the table and made of letters and digits.
struct KeyCase {
    const char* name;
    Easing easing;
    int64_t frame;
    double x;  // the expected left edge
};

class Keyframes : public testing::TestWithParam<KeyCase> {};

// Keys at source frames 10 (x 0) and 40 (x 0.6, opacity 0.4): the value at
// each frame is the easing's at the frame's share of the way.
TEST_P(Keyframes, GiveTheInterpolatedValueAtEachFrame) {
    const KeyCase& c = GetParam();
    Transform end = at(0.6, 0.3);
    end.opacity = 0.4;
    // A key's easing shapes the way from that key to the next one. The last key has nothing after
    // it, so its Linear has no effect on the results. Example: frame 20 is 10 of 30 frames along,
    // so Linear gives x 0.2, y 0.1 and opacity 0.8.
    const std::vector<TransformKey> keys{{10, at(0, 0), c.easing}, {40, end, Easing::Linear}};
    const Transform t = transformAt(Transform{}, keys, c.frame);
    EXPECT_DOUBLE_EQ(t.x, c.x);
    // The end values are chosen so that one expected number checks three fields: y ends at half of
    // x, and opacity falls from 1 by as much as x rises. Both keys have width 0.5, so the width
    // must stay put at any share of the way.
    EXPECT_DOUBLE_EQ(t.y, c.x / 2);
    EXPECT_DOUBLE_EQ(t.opacity, 1 - c.x);
    EXPECT_DOUBLE_EQ(t.width, 0.5);
}

// The curves are cubic. At a third of the way EaseIn gives (1/3)^3 = 1/27, EaseOut gives 1 -
// (2/3)^3 = 19/27 and EaseInOut gives 4 * (1/3)^3 = 4/27; halfway EaseInOut gives exactly one
// half. Outside the keys the nearest key's value holds, with no extrapolation.
const KeyCase kKeyCases[] = {
    {"BeforeTheFirstKey", Easing::Linear, 0, 0.0},
    {"OnTheFirstKey", Easing::Linear, 10, 0.0},
    {"LinearAThirdOfTheWay", Easing::Linear, 20, 0.2},
    {"LinearOneFrameBeforeTheEnd", Easing::Linear, 39, 0.6 * 29 / 30},
    {"OnTheLastKey", Easing::EaseIn, 40, 0.6},
    {"AfterTheLastKey", Easing::EaseOut, 90, 0.6},
    {"EaseInAThird", Easing::EaseIn, 20, 0.6 / 27},
    {"EaseOutAThird", Easing::EaseOut, 20, 0.6 * (1 - 8.0 / 27)},
    {"EaseInOutHalfway", Easing::EaseInOut, 25, 0.3},
    {"EaseInOutAThird", Easing::EaseInOut, 20, 0.6 * 4 / 27},
};

INSTANTIATE_TEST_SUITE_P(Frames, Keyframes, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each pair of neighbouring keys is a segment of its own: frame 5 is halfway through the first (x
// 0.25), frame 15 halfway through the second (y 0.5), and frame 10 hits the shared key exactly.
TEST(Keyframes, ThreeKeysGoThroughTheMiddleOne) {
    const std::vector<TransformKey> keys{
        {0, at(0, 0), Easing::Linear}, {10, at(0.5, 0), Easing::Linear}, {20, at(0.5, 1)}};
    EXPECT_DOUBLE_EQ(transformAt({}, keys, 5).x, 0.25);
    EXPECT_DOUBLE_EQ(transformAt({}, keys, 10).x, 0.5);
    EXPECT_DOUBLE_EQ(transformAt({}, keys, 15).y, 0.5);
    // Without keys the base transform passed in is the result, whatever the frame.
    EXPECT_EQ(transformAt(at(0.1, 0.1), {}, 15), at(0.1, 0.1));
}

// The last field is a part of the expected message, not the whole of it, so the wording around it
// can change freely.
struct BadTransform {
    const char* name;
    Transform value;
    const char* says;
};

// Starts from the default transform, so a table entry shows just the fields it spoils, and the
// refusal can be put down to them.
Transform with(const std::function<void(Transform&)>& change) {
    Transform t;
    change(t);
    return t;
}

class Transforms : public testing::TestWithParam<BadTransform> {};

TEST_P(Transforms, ThatMakeNoSenseAreRefused) {
    const Status s = checkTransform(GetParam().value);
    // Stops here if the transform was accepted, because the message is worth reading only on a
    // refusal.
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.message().contains(QLatin1String(GetParam().says))) << s.message().toStdString();
}

// At namespace scope, so the captureless lambdas of both tables of bad input can use it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// NaN needs a case of its own because it compares false with any limit, so a plain range check can
// let it through. The crop case takes 0.5 from the left and 0.5 from the right: each is a possible
// crop alone, but together they leave no width.
const BadTransform kBadTransforms[] = {
    {"ZeroWidth", with([](Transform& t) { t.width = 0; }), "size"},
    {"NegativeHeight", with([](Transform& t) { t.height = -1; }), "size"},
    {"NaNPosition", with([](Transform& t) { t.x = kNaN; }), "no number"},
    {"InfiniteRotation",
     with([](Transform& t) { t.rotation = std::numeric_limits<double>::infinity(); }), "no number"},
    {"CropOfEverything", with([](Transform& t) { t.cropLeft = t.cropRight = 0.5; }), "nothing"},
    {"NegativeCrop", with([](Transform& t) { t.cropTop = -0.1; }), "crop"},
    {"OpacityAboveOne", with([](Transform& t) { t.opacity = 1.5; }), "opacity"},
    {"FarAway", with([](Transform& t) { t.x = 1e9; }), "outside"},
};

INSTANTIATE_TEST_SUITE_P(Bad, Transforms, testing::ValuesIn(kBadTransforms),
                         [](const auto& info) { return std::string(info.param.name); });

// A project of every compositing field: a movie split in two with a wipe
// (and its sound crossfading) between the halves, a picture in picture
// with keyframes, a watermark, a text and sound levels on both levels.
struct Composed {
    Editor editor;
    // The ids are noted while the project is built, as tests need them to name clips after later
    // edits have shifted the items.
    ClipId first = 0, second = 0, pip = 0, logo = 0, title = 0, sound = 0;

    // The order of the calls fixes the track numbers the tests rely on: 0 and 1 come with the
    // movie, then 2 holds the logo, 3 the title and 4 the picture in picture. EXPECT is used
    // instead of ASSERT because a fatal assertion returns from the function, which a constructor
    // does not allow.
    Composed() {
        EXPECT_TRUE(editor.addClips({movie("main.mp4", 10)}));
        first = test::clipsOn(editor.project(), 0).at(0);
        sound = test::clipsOn(editor.project(), 1).at(0);
        // Cuts the 300 frames in the middle. Both halves then have unused media beyond the cut,
        // which the transition on the next lines needs; two whole movies side by side would have
        // none.
        EXPECT_TRUE(editor.split(first, 150));
        second = test::clipsOn(editor.project(), 0).at(1);
        EXPECT_TRUE(editor.addTransition(first, 20, TransitionKind::Wipe));
        EXPECT_TRUE(editor.addTrack(TrackKind::Video));
        // The still covers frames 0 to 298 of track 2. The refusal cases count on this range when
        // they place a picture over it or clear of it.
        EXPECT_TRUE(editor.addImage(QStringLiteral("/media/logo.png"), 2, 0, 299));
        logo = test::clipsOn(editor.project(), 2).at(0);
        Transform corner = at(0.8, 0.05, 0.15, 0.15);
        corner.opacity = 0.7;
        EXPECT_TRUE(editor.setTransform(logo, corner));
        EXPECT_TRUE(editor.addTrack(TrackKind::Video));
        TextStyle style;
        style.sizePx = 60;
        style.outlinePx = 3;
        style.shadowPx = 4;
        // The text starts at frame 30 of an empty track, so a gap comes first there and the title
        // is item 1. It ends at frame 120.
        EXPECT_TRUE(editor.addText(QStringLiteral("你好，世界\nHello"), style, 3, 30, 90));
        title = test::clipsOn(editor.project(), 3).at(0);
        EXPECT_TRUE(editor.addClips({movie("pip.mp4", 4, {30000, 1001}, false)}));
        // Added files are appended to the first video track, so the new clip is the last one
        // there. It is then moved to track 4, which leaves the second half of the main movie as
        // the last clip of track 0 again.
        pip = test::clipsOn(editor.project(), 0).back();
        EXPECT_TRUE(editor.addTrack(TrackKind::Video));
        EXPECT_TRUE(editor.move(pip, 4, 20));
        Transform spun = at(0.5, 0.5);
        spun.rotation = 15;
        spun.cropLeft = 0.1;
        // Keys count in source frames of the clip, not in timeline frames, so the move to frame 20
        // has no bearing on them.
        EXPECT_TRUE(editor.setKeys(pip, {{0, at(0, 0), Easing::EaseInOut}, {60, spun}}));
        // The fades are given in project frames, 12 in and 30 out, but the clip stores them in
        // samples.
        EXPECT_TRUE(editor.setClipSound(sound, 0.8, false, 12, 30));
        EXPECT_TRUE(editor.setTrackSound(1, 0.5, true));
    }
};

TEST(CompositingFile, EveryFieldIsReadBackAsWritten) {
    Composed c;
    const QByteArray json = saved(c.editor.project());
    auto read = readOtio(json);
    ASSERT_TRUE(read) << read.message().toStdString();
    // Writing what was read must give the same bytes. This also catches fields that the checks
    // below do not name.
    EXPECT_EQ(saved(read.value()), json);
    const Project& p = read.value();
    const auto& main = p.track(0).items;
    // Half, transition, half: the clip that was moved away left no trailing gap behind.
    ASSERT_EQ(main.size(), 3u);
    const auto& wipe = std::get<Transition>(main[1]);
    EXPECT_EQ(wipe.kind, TransitionKind::Wipe);
    // Only the sum is checked, so how the 20 frames are shared between the two sides of the cut
    // stays open.
    EXPECT_EQ(wipe.inOffset + wipe.outOffset, 20);
    // The file's transition type does not name the wipe itself, so the kind read back above has to
    // come from something else in the file.
    EXPECT_TRUE(json.contains(R"("transition_type": "Custom_Transition")"));
    // The sound of the two halves crossfades as long as the wipe.
    const auto& soundItems = p.track(1).items;
    ASSERT_EQ(soundItems.size(), 3u);
    const auto& fade = std::get<Transition>(soundItems[1]);
    EXPECT_EQ(fade.inOffset + fade.outOffset, 32032);  // 20 frames at 29.97 in samples
    const auto& firstSound = std::get<Clip>(soundItems[0]);
    EXPECT_EQ(firstSound.volume, 0.8);
    EXPECT_EQ(firstSound.fadeIn, p.unitsAtFrame(TrackKind::Audio, 12));
    EXPECT_EQ(firstSound.fadeOut, p.unitsAtFrame(TrackKind::Audio, 30));
    EXPECT_EQ(p.track(1).volume, 0.5);
    EXPECT_TRUE(p.track(1).mute);
    const auto& logo = std::get<Clip>(p.track(2).items[0]);
    EXPECT_EQ(logo.media, MediaKind::Image);
    EXPECT_EQ(logo.source.duration, 299);
    // A still that is not available keeps its kind, length and transform when it is read.
    EXPECT_FALSE(logo.available);
    EXPECT_DOUBLE_EQ(logo.transform.opacity, 0.7);
    const auto& title = std::get<Clip>(p.track(3).items[1]);
    EXPECT_EQ(title.media, MediaKind::Text);
    EXPECT_EQ(title.text, QStringLiteral("你好，世界\nHello"));
    EXPECT_EQ(title.textStyle.shadowPx, 4);
    EXPECT_TRUE(json.contains(R"("OTIO_SCHEMA": "GeneratorReference.1")"));
    const auto& pip = std::get<Clip>(p.track(4).items[1]);
    ASSERT_EQ(pip.keys.size(), 2u);
    EXPECT_EQ(pip.keys[0].easing, Easing::EaseInOut);
    EXPECT_DOUBLE_EQ(pip.keys[1].value.rotation, 15);
    EXPECT_DOUBLE_EQ(pip.keys[1].value.cropLeft, 0.1);
    // Frame 30 is halfway between the keys at 0 and 60, where EaseInOut gives one half, so x is
    // half of 0.5.
    EXPECT_DOUBLE_EQ(pip.transformAt(30).x, 0.25);
}

// Doubling both rates must keep the times and change the counts: the key at frame 60 becomes 120,
// and the fade of 12 frames, about 0.4 s, is as long as 24 frames at the new rate.
TEST(CompositingFile, AChangeOfRateMovesKeysAndFades) {
    Composed c;
    ProjectFormat format = c.editor.project().format;
    format.frameRate = {60000, 1001};
    format.sampleRate = 96000;
    ASSERT_TRUE(c.editor.setFormat(format));
    const Project& p = c.editor.project();
    const Clip* pip = p.clip(c.pip);
    ASSERT_TRUE(pip);
    EXPECT_EQ(pip->keys[1].frame, 120);
    const auto& firstSound = std::get<Clip>(p.track(1).items[0]);
    EXPECT_EQ(firstSound.fadeIn, p.unitsAtFrame(TrackKind::Audio, 24));
}

// The edit gets a whole Composed, so a case can use both its editor and the ids of its clips.
struct Refusal {
    const char* name;
    std::function<Status(Composed&)> edit;
    const char* says;
};

class CompositingEdits : public testing::TestWithParam<Refusal> {};

TEST_P(CompositingEdits, RefuseWhatMakesNoSenseAndChangeNothing) {
    Composed c;
    const QByteArray before = saved(c.editor.project());
    // The history's position is compared as well as the saved form: a refused edit that still
    // pushed an empty step would leave the file alike but make the user's next undo do nothing.
    const size_t steps = c.editor.history().index();
    const Status s = GetParam().edit(c);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.message().contains(QLatin1String(GetParam().says))) << s.message().toStdString();
    EXPECT_EQ(saved(c.editor.project()), before);
    EXPECT_EQ(c.editor.history().index(), steps);
}

// The numbers leave one reason for a refusal. Pictures at frame 400 and texts at 200 land clear of
// what is on their tracks, while the picture at frame 10 meets the logo. The transition of 400
// frames exceeds halves of 150, and fades of 100 and 100 add up to 200 on a sound as long as 150
// frames.
const Refusal kRefusals[] = {
    {"ATransitionLongerThanItsClips",
     [](Composed& c) { return c.editor.addTransition(c.first, 400, TransitionKind::Dissolve); },
     "longer than its clips"},
    {"ATransitionAfterTheLastClip",
     [](Composed& c) { return c.editor.addTransition(c.second, 10, TransitionKind::Dissolve); },
     "needs a clip right after"},
    {"AZeroSizeTransform",
     [](Composed& c) { return c.editor.setTransform(c.pip, at(0, 0, 0, 0.5)); }, "size"},
    {"ANaNTransform", [](Composed& c) { return c.editor.setTransform(c.pip, at(kNaN, 0)); },
     "no number"},
    {"KeysOutOfOrder",
     [](Composed& c) {
         // Keys out of order are refused, not sorted for the caller.
         return c.editor.setKeys(c.pip, {{30, at(0, 0)}, {10, at(0.5, 0)}});
     },
     "in order"},
    {"AKeyWithANaN",
     [](Composed& c) {
         // The message must name the frame of the bad key, so that it can be found among several.
         return c.editor.setKeys(c.pip, {{30, at(0, kNaN)}});
     },
     "frame 30"},
    {"AnImageThatIsNoPicture",
     [](Composed& c) { return c.editor.addImage(QStringLiteral("/media/song.flac"), 2, 400, 10); },
     "no picture"},
    {"AnImageOnAnAudioTrack",
     [](Composed& c) { return c.editor.addImage(QStringLiteral("/m/a.png"), 1, 400, 10); },
     "video track"},
    {"AnImageOverAnother",
     [](Composed& c) { return c.editor.addImage(QStringLiteral("/m/a.png"), 2, 10, 10); }, ""},
    {"TextWithoutText",
     [](Composed& c) { return c.editor.addText(QStringLiteral("  "), {}, 3, 200, 10); },
     "needs text"},
    {"TextOfNoColour",
     [](Composed& c) {
         TextStyle s;
         // A colour's name is not taken as a colour.
         s.color = QStringLiteral("red");
         return c.editor.addText(QStringLiteral("x"), s, 3, 200, 10);
     },
     "no colour"},
    {"FadesLongerThanTheClip",
     [](Composed& c) { return c.editor.setClipSound(c.sound, 1, false, 100, 100); },
     "longer than the clip"},
    {"AVolumeOfNaN", [](Composed& c) { return c.editor.setClipSound(c.sound, kNaN, false, 0, 0); },
     "volume"},
    {"SoundOfAPicture", [](Composed& c) { return c.editor.setClipSound(c.logo, 1, true, 0, 0); },
     "no sound"},
    {"ATrackVolumeOnAVideoTrack", [](Composed& c) { return c.editor.setTrackSound(0, 0.5, false); },
     "audio track"},
};

INSTANTIATE_TEST_SUITE_P(Refusals, CompositingEdits, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompositingEdits, TheMediaAfterACutLimitsATransition) {
    Editor editor;
    ASSERT_TRUE(editor.addClips({movie("a.mp4", 2), movie("b.mp4", 2)}));
    const ClipId a = test::clipsOn(editor.project(), 0).at(0);
    // Whole movies: a has no frame after its end, b none before its start.
    const Status s = editor.addTransition(a, 10, TransitionKind::Dissolve);
    ASSERT_FALSE(s);
    // The 10 frames are shared evenly across the cut, so the first clip would have to run 5 frames
    // past its end.
    EXPECT_TRUE(s.message().contains(QLatin1String("needs 5 frames of media after")))
        << s.message().toStdString();
}

// Calls of setTransform on the same clip merge into one step until endDrag is called. That is why
// five calls need a single undo here, which restores the corner set by Composed and not the fourth
// position.
TEST(CompositingEdits, ATransformDraggedIsOneUndoStep) {
    Composed c;
    const QByteArray before = saved(c.editor.project());
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(c.editor.setTransform(c.logo, at(0.1 * i, 0)));
    // Closes the merged step, so that what follows cannot join it.
    c.editor.endDrag();
    ASSERT_TRUE(c.editor.undo());
    Transform corner = at(0.8, 0.05, 0.15, 0.15);
    corner.opacity = 0.7;
    EXPECT_EQ(c.editor.project().clip(c.logo)->transform, corner);
    ASSERT_TRUE(c.editor.redo());
    // Redo gives the last position of the drag, 0.1 * 5, and none of those on the way.
    EXPECT_DOUBLE_EQ(c.editor.project().clip(c.logo)->transform.x, 0.5);
    ASSERT_TRUE(c.editor.undo());
    EXPECT_EQ(saved(c.editor.project()), before);
}

TEST(CompositingEdits, KeyframesDraggedAreOneUndoStep) {
    Composed c;
    // A copy, because the edits below replace the clip's own list.
    const std::vector<TransformKey> before = c.editor.project().clip(c.pip)->keys;
    for (int i = 1; i <= 5; ++i) {
        std::vector<TransformKey> keys = before;
        keys.back().value.x = 0.05 * i;
        ASSERT_TRUE(c.editor.setKeys(c.pip, keys));
    }
    c.editor.endDrag();
    // An empty list takes the keys away. After endDrag it is a step of its own: the first undo
    // brings back the drag's last x, 0.05 * 5 = 0.25, and the second the keys from before the
    // drag.
    ASSERT_TRUE(c.editor.setKeys(c.pip, {}));
    ASSERT_TRUE(c.editor.undo());
    EXPECT_DOUBLE_EQ(c.editor.project().clip(c.pip)->keys.back().value.x, 0.25);
    ASSERT_TRUE(c.editor.undo());
    EXPECT_EQ(c.editor.project().clip(c.pip)->keys, before);
}

TEST(CompositingEdits, RemovingATransitionTakesItsCrossfadeToo) {
    Composed c;
    // A transition is named by the clip before it. The call names the picture, yet the matching
    // crossfade on the audio track must go too, leaving two touching halves on both tracks.
    ASSERT_TRUE(c.editor.removeTransition(c.first));
    EXPECT_EQ(c.editor.project().track(0).items.size(), 2u);
    EXPECT_EQ(c.editor.project().track(1).items.size(), 2u);
}

}  // namespace
}  // namespace orxt

namespace orxt {
namespace {

// A picture file added as files are (dropped on the window, appended) is a
// still of 5 s after what is there, in one undo step with the others.
TEST(Stills, APictureAddedAsAFileIsAFiveSecondStill) {
    Editor e;
    const QByteArray before = saved(e.project());
    // The picture has a size but no duration and no frame rate; the length of the still has to
    // come from the editor.
    MediaInfo picture;
    picture.path = QStringLiteral("/media/logo.png");
    picture.hasVideo = true;
    picture.width = 200;
    picture.height = 100;
    // The movie comes first so that it sets the project's format: at 25 frames a second its 2 s
    // take 50 frames, and the still's 5 s take 125.
    ASSERT_TRUE(e.addClips({test::movie("a.mp4", 2, {25, 1}), picture}));
    const Track& video = e.project().track(0);
    ASSERT_EQ(video.items.size(), 2u);
    const Clip& still = std::get<Clip>(video.items[1]);
    EXPECT_EQ(still.media, MediaKind::Image);
    EXPECT_EQ(video.startOf(1), 50);
    EXPECT_EQ(still.source.duration, 125);
    EXPECT_EQ(e.project().format.width, 1920) << "the movie set the format";
    EXPECT_TRUE(e.undo());
    // One undo takes back both clips and the format the movie had set, down to the empty project.
    EXPECT_EQ(saved(e.project()), before);
}

}  // namespace
}  // namespace orxt
