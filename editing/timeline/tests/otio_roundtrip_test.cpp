// A file read and written again keeps what it said: the schemas the model
// edits with the same values, everything else as it was.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "otio_samples.h"
#include "test_media.h"

namespace orxt {
namespace {

// Text that does not parse gives an empty object and not an error. Objects compare by keys and
// values, so the order of keys and the white space in the text play no part in the checks below.
QJsonObject parsed(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// This and the two helpers below never fail: a missing key or a value of another type turns into
// an empty object or list, and an index past the end into an undefined value.
QJsonObject stackOf(const QJsonObject& timeline) {
    return timeline.value(QLatin1String("tracks")).toObject();
}

QJsonArray tracksOf(const QJsonObject& timeline) {
    return stackOf(timeline).value(QLatin1String("children")).toArray();
}

// `track` counts every child of the stack, those of unknown kinds and schemas too, so it is the
// same index as in `Project::track`.
QJsonArray itemsOf(const QJsonObject& timeline, int track) {
    return tracksOf(timeline).at(track).toObject().value(QLatin1String("children")).toArray();
}

// Takes the sample once through the reader and the writer before each test. Tests then look at the
// model in `project`, or compare `in`, the sample's JSON, with `out`, the JSON written from that
// model.
class ForeignFile : public testing::Test {
protected:
    void SetUp() override {
        auto read = readOtio(test::foreignProject());
        // A fatal failure in SetUp keeps the test's body from running, so no test looks at a
        // project that was not read.
        ASSERT_TRUE(read) << read.message().toStdString();
        project = read.value();
        written = writeOtio(project);
        in = parsed(test::foreignProject());
        out = parsed(written);
    }
    Project project;
    QByteArray written;
    QJsonObject in, out;
};

// The numbers come from `test::foreignProject()` and have to change together with it.
TEST_F(ForeignFile, ReadsEverySchemaItEdits) {
    // The sample states its rate only as the double 30000.0 / 1001.0 and has no orx entry on the
    // timeline, so the reader has to find the exact fraction again.
    EXPECT_EQ(project.format.frameRate, (Rate{30000, 1001}));
    EXPECT_EQ(project.format.sampleRate, 48000);
    ASSERT_EQ(project.tracks.size(), 4u);
    EXPECT_EQ(project.track(0).kind, TrackKind::Video);
    EXPECT_EQ(project.track(1).kind, TrackKind::Audio);
    EXPECT_EQ(project.track(2).kind, TrackKind::Other);
    EXPECT_EQ(project.track(3).kind, TrackKind::Other);
    const auto& items = project.track(0).items;
    // Transitions and gaps count as items too: clip, transition, clip, gap, title, nested stack,
    // clip. The indexes below follow that order.
    ASSERT_EQ(items.size(), 7u);
    const auto& one = std::get<Clip>(items[0]);
    EXPECT_EQ(one.name, QStringLiteral("one"));
    // A span is a start and a duration: 100 frames from frame 10 on, not up to frame 100.
    EXPECT_EQ(one.source, (Span{10, 100}));
    EXPECT_EQ(one.available, (Span{0, 3000}));
    EXPECT_EQ(mediaPath(one.mediaUrl), QStringLiteral("/media/one.mov"));
    const auto& dissolve = std::get<Transition>(items[1]);
    EXPECT_EQ(dissolve.type, QStringLiteral("SMPTE_Dissolve"));
    EXPECT_EQ(dissolve.inOffset, 5);
    EXPECT_EQ(dissolve.outOffset, 6);
    EXPECT_EQ(std::get<Clip>(items[2]).mediaUrl,
              QStringLiteral("/media/two.mov"));  // the active one
    EXPECT_EQ(std::get<Gap>(items[3]).duration, 24);
    // The unknown item's length is taken from its source_range, not from its own `length_hint` of
    // 9.
    EXPECT_EQ(std::get<Foreign>(items[4]).duration, 30);
    EXPECT_EQ(std::get<Foreign>(items[5]).duration, 12);  // the nested stack's length
    // A missing reference still makes a clip, with no URL, and not a foreign item.
    EXPECT_TRUE(std::get<Clip>(items[6]).mediaUrl.isEmpty());
    // 160 frames (16016 samples) in, the linked sound of "one".
    const auto& sound = std::get<Clip>(project.track(1).items[0]);
    // Audio tracks count in samples. A frame at 30000/1001 is 1601.6 samples at 48 kHz, so the
    // picture's start of 10 frames is 16016 here and its 100 frames are 160160.
    EXPECT_EQ(sound.source, (Span{16016, 160160}));
    EXPECT_EQ(sound.volume, 0.5);
    // Both clips carry link 7 in their orx metadata, which is what groups them across tracks. The
    // order is checked too: the clip on the video track comes first.
    EXPECT_EQ(project.linkedGroup(one.id), (std::vector<ClipId>{one.id, sound.id}));
    // 226 frames. The transition has no term of its own, as it lies over the clips beside it and
    // takes no time on the track.
    EXPECT_EQ(project.track(0).end(), 100 + 50 + 24 + 30 + 12 + 10);
}

TEST_F(ForeignFile, KeepsWhatItDoesNotKnow) {
    // Other tools' metadata on the timeline beside ours.
    const QJsonObject metadata = out.value(QLatin1String("metadata")).toObject();
    EXPECT_EQ(metadata.value(QLatin1String("other_tool")),
              in.value(QLatin1String("metadata")).toObject().value(QLatin1String("other_tool")));
    // The sample's timeline has no orx entry; the writer adds its own without pushing out the
    // other tool's.
    EXPECT_TRUE(metadata.value(QLatin1String("orx")).isObject());
    EXPECT_EQ(out.value(QLatin1String("global_start_time")),
              in.value(QLatin1String("global_start_time")));
    EXPECT_EQ(stackOf(out).value(QLatin1String("metadata")),
              stackOf(in).value(QLatin1String("metadata")));
    // Tracks of unknown kinds and schemas, whole.
    EXPECT_EQ(tracksOf(out).at(2), tracksOf(in).at(2));
    // Compared whole, so keys the model has no place for, such as `payload`, are covered as well.
    EXPECT_EQ(tracksOf(out).at(3), tracksOf(in).at(3));
    const QJsonObject videoIn = tracksOf(in).at(0).toObject();
    const QJsonObject videoOut = tracksOf(out).at(0).toObject();
    // The video track cannot be compared whole, because its first clip goes in as a Clip.1 and
    // comes out as a Clip.2; hence the checks key by key.
    EXPECT_EQ(videoOut.value(QLatin1String("markers")), videoIn.value(QLatin1String("markers")));
    EXPECT_EQ(videoOut.value(QLatin1String("metadata")), videoIn.value(QLatin1String("metadata")));
    // Items of unknown schemas, whole; effects and metadata of known ones.
    EXPECT_EQ(itemsOf(out, 0).at(4), itemsOf(in, 0).at(4));
    EXPECT_EQ(itemsOf(out, 0).at(5), itemsOf(in, 0).at(5));
    const QJsonObject oneIn = itemsOf(in, 0).at(0).toObject();
    const QJsonObject oneOut = itemsOf(out, 0).at(0).toObject();
    EXPECT_EQ(oneOut.value(QLatin1String("effects")), oneIn.value(QLatin1String("effects")));
    EXPECT_EQ(oneOut.value(QLatin1String("metadata")).toObject().value(QLatin1String("clip_meta")),
              QJsonValue(QStringLiteral("x")));
    EXPECT_EQ(itemsOf(out, 0).at(1).toObject().value(QLatin1String("metadata")),
              itemsOf(in, 0).at(1).toObject().value(QLatin1String("metadata")));
    EXPECT_EQ(itemsOf(out, 0).at(3).toObject().value(QLatin1String("metadata")),
              itemsOf(in, 0).at(3).toObject().value(QLatin1String("metadata")));
}

TEST_F(ForeignFile, WritesClipsAsClip2WithTheirReferences) {
    // This clip was a Clip.1 with a single `media_reference`. It is written with that reference
    // moved into `media_references` under DEFAULT_MEDIA, and the old key must be gone, or the file
    // would name its media twice.
    const QJsonObject one = itemsOf(out, 0).at(0).toObject();
    EXPECT_EQ(one.value(QLatin1String("OTIO_SCHEMA")).toString(), QStringLiteral("Clip.2"));
    EXPECT_FALSE(one.contains(QLatin1String("media_reference")));
    EXPECT_EQ(one.value(QLatin1String("active_media_reference_key")).toString(),
              QStringLiteral("DEFAULT_MEDIA"));
    const QJsonObject ref = one.value(QLatin1String("media_references"))
                                .toObject()
                                .value(QLatin1String("DEFAULT_MEDIA"))
                                .toObject();
    const QJsonObject refIn =
        itemsOf(in, 0).at(0).toObject().value(QLatin1String("media_reference")).toObject();
    // The reference moves as it was, with its own metadata and a null `available_image_bounds`.
    EXPECT_EQ(ref, refIn);
    // Every reference of a Clip.2 stays, the active key with it.
    const QJsonObject two = itemsOf(out, 0).at(2).toObject();
    const QJsonObject twoIn = itemsOf(in, 0).at(2).toObject();
    // Equal as a whole: the PROXY reference that is not in use, the key HIGH and the false
    // `enabled` all come through.
    EXPECT_EQ(two, twoIn);
    EXPECT_EQ(itemsOf(out, 0).at(6), itemsOf(in, 0).at(6));  // the missing reference
    EXPECT_EQ(itemsOf(out, 1).at(0), itemsOf(in, 1).at(0));  // the linked sound
}

TEST_F(ForeignFile, ASecondRoundTripChangesNothing) {
    auto again = readOtio(written);
    ASSERT_TRUE(again) << again.message().toStdString();
    // Compares bytes, which the sample itself would not pass, as its Clip.1 is rewritten. From the
    // first writing on, the text has to stay the same.
    EXPECT_EQ(writeOtio(again.value()), written);
}

// A Clip.2 that still carries a Clip.1's media_reference beside its
// media_references: the active one of those is the clip's media, and the
// stray key is kept as it was.
TEST(ForeignClip, AStrayMediaReferenceOfAClip2StaysAside) {
    const double fps = 25;
    // The stray reference has no `target_url`, only a misspelt key. Were it taken for the clip's
    // media, the URL would come out empty and the check on `mediaUrl` would show it.
    const QByteArray json = R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Stack.1",
      "children": [{"OTIO_SCHEMA": "Track.1", "kind": "Video", "children": [
        {"OTIO_SCHEMA": "Clip.2", "name": "c", "source_range": )" +
                            test::range(0, 10, fps) + R"(,
         "media_reference": {"OTIO_SCHEMA": "ExternalReference.1", "target_url_typo": "x"},
         "media_references": {"DEFAULT_MEDIA": {"OTIO_SCHEMA": "ExternalReference.1",
           "target_url": "/media/c.mov", "available_range": null}}}]}]}})";
    auto read = readOtio(json);
    ASSERT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(std::get<Clip>(read->track(0).items[0]).mediaUrl, QStringLiteral("/media/c.mov"));
    const QByteArray written = writeOtio(read.value());
    const QJsonObject clip = itemsOf(parsed(written), 0).at(0).toObject();
    EXPECT_EQ(clip.value(QLatin1String("media_reference")),
              itemsOf(parsed(json), 0).at(0).toObject().value(QLatin1String("media_reference")));
    auto again = readOtio(written);
    ASSERT_TRUE(again) << again.message().toStdString();
    EXPECT_EQ(writeOtio(again.value()), written);
}

// The version read is the version written, so a Timeline.2 is not turned into the Timeline.1 that
// a project of the editor's own gets. The stack has no tracks, which is a valid project and no
// failure.
TEST(ForeignTimeline, ATimeline2KeepsItsVersionAndCanvas) {
    const QByteArray json = R"({"OTIO_SCHEMA": "Timeline.2", "name": "t",
      "canvas_size": {"OTIO_SCHEMA": "V2d.1", "x": 1280, "y": 720},
      "tracks": {"OTIO_SCHEMA": "Stack.1", "children": []}})";
    auto read = readOtio(json);
    ASSERT_TRUE(read) << read.message().toStdString();
    const QJsonObject out = parsed(writeOtio(read.value()));
    EXPECT_EQ(out.value(QLatin1String("OTIO_SCHEMA")).toString(), QStringLiteral("Timeline.2"));
    EXPECT_EQ(out.value(QLatin1String("canvas_size")),
              parsed(json).value(QLatin1String("canvas_size")));
}

// Starts from the editor instead of a sample. The split leaves 17 frames in the first clip, and
// lifting the second piece leaves a gap in its place, so the file holds clips and a gap.
TEST(OwnFile, RoundTripsTheModel) {
    Editor editor;
    ASSERT_TRUE(editor.addClips({test::movie("a.mp4", 3), test::movie("b.mp4", 2)}));
    ASSERT_TRUE(editor.split(test::clipsOn(editor.project(), 0).at(0), 17));
    // The clips are asked for again after the split, since index 1 is the piece the split has just
    // made.
    ASSERT_TRUE(editor.lift({test::clipsOn(editor.project(), 0).at(1)}));
    const QByteArray json = writeOtio(editor.project());
    auto read = readOtio(json);
    ASSERT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(read->format, editor.project().format);
    // Equal bytes stand in for comparing the models: whatever the writer puts down has to come
    // back from the reader.
    EXPECT_EQ(writeOtio(read.value()), json);
    const QJsonObject timeline = parsed(json);
    EXPECT_EQ(timeline.value(QLatin1String("OTIO_SCHEMA")).toString(),
              QStringLiteral("Timeline.1"));
    // Named for its rate, but it is the whole duration of the first clip, a value and a rate.
    const QJsonObject rate = itemsOf(timeline, 0)
                                 .at(0)
                                 .toObject()
                                 .value(QLatin1String("source_range"))
                                 .toObject()
                                 .value(QLatin1String("duration"))
                                 .toObject();
    EXPECT_DOUBLE_EQ(rate.value(QLatin1String("rate")).toDouble(), 30000.0 / 1001.0);
    // toInt gives 0 for a number that is not whole, so this also shows that the frame count was
    // not written as a fraction.
    EXPECT_EQ(rate.value(QLatin1String("value")).toInt(), 17);
    EXPECT_EQ(itemsOf(timeline, 0).at(1).toObject().value(QLatin1String("OTIO_SCHEMA")).toString(),
              QStringLiteral("Gap.1"));
}

}  // namespace
}  // namespace orxt
