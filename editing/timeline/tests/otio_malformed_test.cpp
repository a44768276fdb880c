// Bad .otio input gives a clear failure, never a crash or a half-read project.
#include <gtest/gtest.h>

#include "otio_samples.h"
#include "test_media.h"

namespace orxt {
namespace {

using test::range;
using test::rt;

// A timeline of one video track holding `items`.
QByteArray withItems(const QByteArray& items) {
    // Splices `items` in as raw text, with no check, so a row can pass something that is no object
    // at all, such as "7". More than one item needs its own commas. The timeline carries no orx
    // metadata and has a single track, so what is read from it is found at `track(0)`.
    return R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Stack.1", "children": [
      {"OTIO_SCHEMA": "Track.1", "kind": "Video", "children": [)" +
           items + "]}]}}";
}

// Both arguments are JSON text, not values: "null" means the file gives no range, while "\"0-10\""
// puts a string where a range belongs. With `available` left at "null" the media has no known
// length, so `sourceRange` alone has to give the clip its length. When both are null nothing can,
// which is what ClipWithoutAnyRange relies on.
QByteArray clipWith(const QByteArray& sourceRange, const QByteArray& available = "null") {
    return R"({"OTIO_SCHEMA": "Clip.2", "name": "c", "source_range": )" + sourceRange +
           R"(, "media_references": {"DEFAULT_MEDIA": {"OTIO_SCHEMA": "ExternalReference.1",
           "target_url": "/m.mov", "available_range": )" +
           available + "}}}";
}

// One row of the table below. `name` ends up in the test's name, so it has to be unique and made
// of letters, digits and underscores only, as GoogleTest demands.
struct BadInput {
    const char* name;
    QByteArray json;
    // Matched with case, so a reworded message in the reader has to keep this part or the row has
    // to change with it.
    const char* says;  // a part of the message
};

class Malformed : public testing::TestWithParam<BadInput> {};

// Runs once for each row of `kBad`. Checking for the part in `says`, and not just for a failure,
// shows that the reader stopped at the fault the row is about and not at some other one.
TEST_P(Malformed, FailsWithAClearMessage) {
    auto read = readOtio(GetParam().json);
    // Has to be fatal: the message below is only worth asking for once the read has failed.
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.message().contains(QLatin1String(GetParam().says)))
        << read.message().toStdString();
}

// Rows go roughly from the whole text inwards: JSON, timeline, stack, track, item, then times,
// references and orx metadata. Numbers are picked to break one rule. ClipOutsideItsMedia starts at
// 90 and lasts 20, so it ends at 110 in media that ends at 100; ClipBeforeItsMedia starts at 0 in
// media that starts at 10; KeyframesOutOfOrder has frame 5 before frame 2. A new row needs a
// message part that tells its fault from its neighbours', since several rows differ in a single
// value.
const BadInput kBad[] = {
    {"Empty", "", "not valid JSON"},
    {"NotJson", "hello", "not valid JSON"},
    {"Truncated", test::foreignProject().left(700), "not valid JSON"},
    {"AnArray", "[1, 2]", "no OpenTimelineIO timeline"},
    {"AnotherSchema", R"({"OTIO_SCHEMA": "SerializableCollection.1"})",
     "no OpenTimelineIO timeline"},
    {"ANewerTimeline", R"({"OTIO_SCHEMA": "Timeline.9", "tracks": {}})", "version 9"},
    {"TracksNotAStack", R"({"OTIO_SCHEMA": "Timeline.1", "tracks": [1]})",
     "tracks is not an object"},
    {"TracksOfAnotherSchema",
     R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Clip.2"}})", "not a stack"},
    {"ChildrenNotAList",
     R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Stack.1", "children": 3}})",
     "not a list"},
    {"TrackNotAnObject",
     R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Stack.1", "children": ["x"]}})",
     "Track 1"},
    {"ItemNotAnObject", withItems("7"), "item 1"},
    {"TrackItemsNotAList",
     R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Stack.1", "children": [{"OTIO_SCHEMA": "Track.1", "kind": "Video", "children": {}}]}})",
     "not a list"},
    {"ZeroLengthClip", withItems(clipWith(range(0, 0, 25))), "zero or negative length"},
    {"NegativeLengthClip", withItems(clipWith(range(5, -3, 25))), "zero or negative length"},
    {"ZeroLengthGap",
     withItems(R"({"OTIO_SCHEMA": "Gap.1", "source_range": )" + range(0, 0, 25) + "}"),
     "gap of zero"},
    {"GapWithoutRange", withItems(R"({"OTIO_SCHEMA": "Gap.1", "source_range": null})"),
     "gap of zero"},
    {"ClipOutsideItsMedia", withItems(clipWith(range(90, 20, 25), range(0, 100, 25))),
     "media that holds"},
    {"ClipBeforeItsMedia", withItems(clipWith(range(0, 20, 25), range(10, 100, 25))),
     "media that holds"},
    {"ClipWithoutAnyRange", withItems(clipWith("null")), "neither the clip nor its media"},
    {"RangeOfWrongType", withItems(clipWith("\"0-10\"")), "not a time range"},
    {"TimeOfWrongSchema",
     withItems(clipWith(
         R"({"OTIO_SCHEMA": "TimeRange.1", "start_time": {"OTIO_SCHEMA": "Gap.1"}, "duration": )" +
         rt(3, 25) + "}")),
     "a Gap where a RationalTime belongs"},
    {"RateAsText",
     withItems(clipWith(
         R"({"OTIO_SCHEMA": "TimeRange.1", "start_time": {"rate": "25", "value": 0}, "duration": )" +
         rt(3, 25) + "}")),
     "numeric rate"},
    {"ZeroRate", withItems(clipWith(range(0, 10, 0))), "a rate of 0"},
    {"NegativeRate", withItems(clipWith(range(0, 10, -25))), "a rate of -25"},
    {"HugeValue", withItems(clipWith(range(0, 1e300, 25))), "out of range"},
    {"NameNotText",
     withItems(R"({"OTIO_SCHEMA": "Clip.2", "name": 5, "source_range": )" + range(0, 1, 25) + "}"),
     "name is not text"},
    {"ReferencesNotAnObject",
     withItems(R"({"OTIO_SCHEMA": "Clip.2", "media_references": [], "source_range": )" +
               range(0, 1, 25) + "}"),
     "media_references"},
    {"UrlNotText",
     withItems(R"({"OTIO_SCHEMA": "Clip.1", "source_range": )" + range(0, 1, 25) +
               R"(, "media_reference": {"OTIO_SCHEMA": "ExternalReference.1", "target_url": 3}})"),
     "target_url"},
    {"NegativeTransition",
     withItems(R"({"OTIO_SCHEMA": "Transition.1", "in_offset": )" + rt(-1, 25) +
               ", \"out_offset\": " + rt(1, 25) + "}"),
     "negative offset"},
    {"BadVolume",
     withItems(R"({"OTIO_SCHEMA": "Clip.2", "source_range": )" + range(0, 1, 25) +
               R"(, "metadata": {"orx": {"volume": -2}}})"),
     "volume"},
    {"ZeroSizeTransform",
     withItems(R"({"OTIO_SCHEMA": "Clip.2", "source_range": )" + range(0, 1, 25) +
               R"(, "metadata": {"orx": {"transform": {"width": 0}}}})"),
     "size"},
    {"TransformOfText",
     withItems(R"({"OTIO_SCHEMA": "Clip.2", "source_range": )" + range(0, 1, 25) +
               R"(, "metadata": {"orx": {"transform": {"x": "left"}}}})"),
     "\"x\""},
    {"KeyframesOutOfOrder",
     withItems(R"({"OTIO_SCHEMA": "Clip.2", "source_range": )" + range(0, 1, 25) +
               R"(, "metadata": {"orx": {"keyframes": [{"frame": 5, "transform": {}},
                 {"frame": 2, "transform": {}}]}}})"),
     "in order"},
    {"KeyframeOfAnUnknownEasing",
     withItems(R"({"OTIO_SCHEMA": "Clip.2", "source_range": )" + range(0, 1, 25) +
               R"(, "metadata": {"orx": {"keyframes": [{"frame": 5, "easing": "bounce",
                 "transform": {}}]}}})"),
     "easing"},
    {"TextWithoutParameters",
     withItems(R"({"OTIO_SCHEMA": "Clip.2", "source_range": )" + range(0, 1, 25) +
               R"(, "media_references": {"DEFAULT_MEDIA": {"OTIO_SCHEMA": "GeneratorReference.1",
                 "generator_kind": "Text"}}})"),
     "without parameters"},
    {"TransitionOfAnUnknownKind",
     withItems(
         R"({"OTIO_SCHEMA": "Transition.1", "metadata": {"orx": {"kind": "spin"}}, "in_offset": )" +
         rt(1, 25) + ", \"out_offset\": " + rt(1, 25) + "}"),
     "kind"},
    {"TrackVolumeOfText",
     R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Stack.1", "children": [{"OTIO_SCHEMA": "Track.1", "kind": "Audio", "metadata": {"orx": {"volume": "loud"}}}]}})",
     "volume"},
    {"VideoRateOfNoFilm", withItems(clipWith(range(0, 10, 2979.003))), "first video clip's rate"},
    {"BadFormat",
     R"({"OTIO_SCHEMA": "Timeline.1", "metadata": {"orx": {"width": 0, "height": 10, "frame_rate": [25, 1], "sample_rate": 48000}}, "tracks": {"OTIO_SCHEMA": "Stack.1"}})",
     "format"},
    {"FrameRateBeyondAnyCount",
     R"({"OTIO_SCHEMA": "Timeline.1", "metadata": {"orx": {"width": 64, "height": 64, "frame_rate": [1e75, 1], "sample_rate": 48000}}, "tracks": {"OTIO_SCHEMA": "Stack.1"}})",
     "format"},
    {"FormatOfWrongTypes",
     R"({"OTIO_SCHEMA": "Timeline.1", "metadata": {"orx": {"width": "wide"}}, "tracks": {"OTIO_SCHEMA": "Stack.1"}})",
     "format"},
};

// ValuesIn copies the rows, and each becomes a test of its own, so one bad row fails alone and the
// others still run.
INSTANTIATE_TEST_SUITE_P(Inputs, Malformed, testing::ValuesIn(kBad),
                         [](const testing::TestParamInfo<BadInput>& info) {
                             // Gives names such as
                             // Inputs/Malformed.FailsWithAClearMessage/ZeroRate; without it the
                             // rows would be known by their index, which shifts whenever one is
                             // put in between.
                             return std::string(info.param.name);
                         });

TEST(MalformedInput, EveryTruncationOfAFileFailsOrReadsWithoutACrash) {
    const QByteArray whole = test::foreignProject();
    // Begins with the empty text and stops one byte short of the whole. A cut can fall inside a
    // string, a number or a keyword, places the single Truncated row does not reach. Reading a cut
    // text is allowed; failing without a message is not.
    for (int length = 0; length < whole.size(); ++length) {
        auto read = readOtio(whole.left(length));
        if (!read) {
            EXPECT_FALSE(read.message().isEmpty());
        }
    }
}

// A link number that cannot be held is dropped and the clip is still read, unlike a bad volume or
// transform, which fails the whole file.
TEST(MalformedInput, ALinkBeyondAnyCountIsNoLink) {
    auto read = readOtio(withItems(R"({"OTIO_SCHEMA": "Clip.2", "source_range": )" +
                                   range(0, 1, 25) + R"(, "metadata": {"orx": {"link": 1e300}}})"));
    ASSERT_TRUE(read) << read.message().toStdString();
    // 0 stands for a clip linked to nothing.
    EXPECT_EQ(std::get<Clip>(read->track(0).items.at(0)).link, 0);
}

// Two kinds of depth: brackets nested in the JSON itself, and stacks nested in a track, whose
// length the reader has to look for inside them.
TEST(MalformedInput, DeepNestingFails) {
    for (int depth : {100, 2000, 100000}) {
        // The brackets balance, but an array is no timeline at any depth, so only the failure is
        // checked and not which message it gives.
        const QByteArray deep = QByteArray(depth, '[') + QByteArray(depth, ']');
        EXPECT_FALSE(readOtio(deep)) << depth;
    }
    // Nested stacks as items of a track, deeper than their length is looked for.
    QByteArray item = R"({"OTIO_SCHEMA": "Gap.1", "source_range": )" + range(0, 1, 25) + "}";
    // None of these stacks has a source_range, so the length of the outermost is known only by
    // going down to the one-frame gap. Each turn adds two levels of JSON, an object and a list, so
    // 200 turns make about 400. The JSON still parses at that depth, and the failure has to come
    // from the reader's own limit.
    for (int i = 0; i < 200; ++i)
        item = R"({"OTIO_SCHEMA": "Stack.1", "children": [)" + item + "]}";
    auto read = readOtio(withItems(item));
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.message().contains(QLatin1String("nest too deeply")))
        << read.message().toStdString();
}

// Blanks alone are no valid JSON either, so it is the "larger than" message that proves the size
// was checked before the parser saw the text.
TEST(MalformedInput, AHugeTextIsRefusedBeforeParsing) {
    // One byte over the limit, the smallest size that must be refused. The cast needs
    // `kMaxProjectBytes` to stay below the largest int.
    const QByteArray huge(static_cast<int>(kMaxProjectBytes) + 1, ' ');
    auto read = readOtio(huge);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.message().contains(QLatin1String("larger than")))
        << read.message().toStdString();
}

}  // namespace
}  // namespace orxt
