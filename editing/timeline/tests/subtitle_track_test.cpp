// Subtitle cues in the project: laid onto tracks as clips, saved in the
// .otio file with their text and the track's style, read back identically.
#include "orxt/subtitle_track.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "orxt/editor.h"
#include "orxt/otio_file.h"

namespace orxt {
namespace {

// Follows subtitle cues from SubRip bytes through addSubtitleTracks into a Project, out with
// writeOtio, back with readOtio and out again with writeSrt. The sample is laid out as writeSrt
// writes it, with numbers, CRLF and a blank line after the last cue, so the end of the trip can be
// compared byte for byte. Other tests alter the written JSON or build it by hand to see what the
// reader refuses and where it falls back on defaults. The last ones check that cue tracks count in
// milliseconds while the editor's edits take frames.
const QByteArray kSrt =
    QString::fromUtf8(
        "1\r\n00:00:01,001 --> 00:00:02,500\r\n你好，世界\r\nHello, world\r\n\r\n"
        "2\r\n00:00:02,000 --> 00:00:03,000\r\nOverlaps the first\r\n\r\n"
        "3\r\n00:00:04,017 --> 00:01:00,999\r\n第三句 third\r\n\r\n")
        .toUtf8();

// Gives the round trip a style to carry. A field lost in the file would come back as its default
// and break the comparison of the whole struct wherever the value here differs from it.
SubtitleStyle customStyle() {
    SubtitleStyle s;
    s.font = QStringLiteral("Noto Serif CJK SC");
    s.sizePx = 60;
    s.color = QStringLiteral("#ffffff00");
    s.outlineColor = QStringLiteral("#ff101010");
    s.outlinePx = 3;
    s.box = true;
    s.boxColor = QStringLiteral("#a0000000");
    s.boxPaddingPx = 12;
    s.centerX = 450;
    s.bottomY = 100;
    s.lineSpacingPercent = 135;
    return s;
}

// Merges the cues of several tracks back into the order of the file. The sort is stable, so cues
// with the same start stay in track order.
std::vector<SubtitleCue> allCues(const Project& p, const std::vector<size_t>& tracks) {
    std::vector<SubtitleCue> cues;
    for (size_t t : tracks)
        for (const auto& c : subtitleCues(p.track(t))) cues.push_back(c);
    std::stable_sort(cues.begin(), cues.end(),
                     [](const auto& a, const auto& b) { return a.startMs < b.startMs; });
    return cues;
}

// The second cue starts at 2000, before the first ends at 2500, so it needs another track. The
// third starts at 4017 and fits on the first track again.
TEST(SubtitleTrack, OverlappingCuesGoOntoASecondTrack) {
    const auto read = readSubtitles(kSrt);
    ASSERT_EQ(read.cues.size(), 3u);
    Project p;
    const auto tracks = addSubtitleTracks(p, read.cues, QStringLiteral("Subtitles"), customStyle());
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(p.track(tracks[0]).kind, TrackKind::Subtitle);
    EXPECT_EQ(p.track(tracks[1]).name, QStringLiteral("Subtitles 2"));
    EXPECT_EQ(subtitleCues(p.track(tracks[0])),
              (std::vector<SubtitleCue>{read.cues[0], read.cues[2]}));
    EXPECT_EQ(subtitleCues(p.track(tracks[1])), (std::vector<SubtitleCue>{read.cues[1]}));
    EXPECT_EQ(p.trackRate(tracks[0]), (Rate{1000, 1}));
    // 60.999 s at 25 fps is frame 1525.
    EXPECT_EQ(p.durationFrames(), 1525);
}

TEST(SubtitleTrack, OtioRoundTripKeepsCuesAndStyle) {
    Project p;
    // A frame is about 33.37 ms at this rate, so times such as 2500 and 4017 fall between frames
    // and would shift if they were rounded to them.
    p.format.frameRate = Rate{30000, 1001};
    const auto cues = readSubtitles(kSrt).cues;
    const auto tracks = addSubtitleTracks(p, cues, QStringLiteral("中文字幕"), customStyle());
    const QByteArray written = writeOtio(p);

    // The file: Track.1 of kind "Subtitle", the style and each cue's text
    // under "orx", times in milliseconds.
    const QJsonObject stack = QJsonDocument::fromJson(written).object().value("tracks").toObject();
    const QJsonObject track = stack.value("children").toArray().at(0).toObject();
    EXPECT_EQ(track.value("OTIO_SCHEMA").toString(), QStringLiteral("Track.1"));
    EXPECT_EQ(track.value("kind").toString(), QStringLiteral("Subtitle"));
    const QJsonObject style = track.value("metadata")
                                  .toObject()
                                  .value("orx")
                                  .toObject()
                                  .value("subtitle_style")
                                  .toObject();
    EXPECT_EQ(style.value("size_px").toInt(), 60);
    EXPECT_EQ(style.value("box").toBool(), true);
    const QJsonArray items = track.value("children").toArray();
    // Gap up to 1001, cue to 2500, gap to 4017, cue to 60999; the overlapping cue is on the other
    // track.
    ASSERT_EQ(items.size(), 4);  // gap, cue, gap, cue
    EXPECT_EQ(items.at(0).toObject().value("OTIO_SCHEMA").toString(), QStringLiteral("Gap.1"));
    const QJsonObject cue = items.at(1).toObject();
    EXPECT_EQ(cue.value("OTIO_SCHEMA").toString(), QStringLiteral("Clip.2"));
    EXPECT_EQ(cue.value("metadata").toObject().value("orx").toObject().value("text").toString(),
              QString::fromUtf8("你好，世界\nHello, world"));
    const QJsonObject duration = cue.value("source_range").toObject().value("duration").toObject();
    EXPECT_EQ(duration.value("rate").toDouble(), 1000.0);
    EXPECT_EQ(duration.value("value").toDouble(), 1499.0);

    auto back = readOtio(written);
    ASSERT_TRUE(back) << back.message().toStdString();
    ASSERT_EQ(back->tracks.size(), 2u);
    // The indices come from the project that was written, so the tracks must also keep their
    // order.
    for (size_t t : tracks) {
        EXPECT_EQ(back->track(t).kind, TrackKind::Subtitle);
        EXPECT_EQ(back->track(t).style, customStyle());
        EXPECT_EQ(back->track(t).name, p.track(t).name);
        EXPECT_EQ(subtitleCues(back->track(t)), subtitleCues(p.track(t)));
    }
    EXPECT_EQ(writeOtio(back.value()), written);
    // And out as SubRip again: the cues of the file to the millisecond.
    EXPECT_EQ(allCues(back.value(), tracks), cues);
    EXPECT_EQ(writeSrt(allCues(back.value(), tracks)), kSrt);
}

TEST(SubtitleTrack, AnotherToolsSubtitleTrackIsKeptWhole) {
    const QByteArray file = R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Stack.1",
      "children": [{"OTIO_SCHEMA": "Track.1", "kind": "Subtitle", "name": "theirs",
        "metadata": {"their_tool": {"lang": "fr"}}, "children": [{"OTIO_SCHEMA": "Clip.2",
        "source_range": {"OTIO_SCHEMA": "TimeRange.1",
          "start_time": {"OTIO_SCHEMA": "RationalTime.1", "rate": 24, "value": 0},
          "duration": {"OTIO_SCHEMA": "RationalTime.1", "rate": 24, "value": 48}}}]}]}})";
    auto read = readOtio(file);
    ASSERT_TRUE(read) << read.message().toStdString();
    // The kind says Subtitle, but the track has no orx metadata, and it is read as Other.
    EXPECT_EQ(read->track(0).kind, TrackKind::Other);
    const QJsonObject again = QJsonDocument::fromJson(writeOtio(read.value())).object();
    // Compared as parsed JSON, so key order and spacing may differ but no field may be lost or
    // added.
    EXPECT_EQ(again.value("tracks").toObject().value("children").toArray().at(0),
              QJsonDocument::fromJson(file)
                  .object()
                  .value("tracks")
                  .toObject()
                  .value("children")
                  .toArray()
                  .at(0));
}

struct BadStyle {
    const char* name;
    const char* style;  // the subtitle_style object
    const char* says;   // part of the message
};
std::ostream& operator<<(std::ostream& os, const BadStyle& b) { return os << b.name; }

class SubtitleStyleRefused : public testing::TestWithParam<BadStyle> {};

// Wraps the row's text in a small file that reaches the reading of styles: one Subtitle track
// without cues. The text goes in unquoted, so it can be any JSON value, not just an object.
TEST_P(SubtitleStyleRefused, WithAMessage) {
    const QByteArray file =
        QByteArray(R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Stack.1",
      "children": [{"OTIO_SCHEMA": "Track.1", "kind": "Subtitle", "metadata": {"orx": {"subtitle_style": )") +
        GetParam().style + "}}, \"children\": []}]}}";
    auto read = readOtio(file);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.message().contains(QLatin1String(GetParam().says)))
        << read.message().toStdString();
    // Messages count tracks from 1, so the track at index 0 is named Track 1.
    EXPECT_TRUE(read.message().contains(QLatin1String("Track 1"))) << read.message().toStdString();
}

// The rows break one rule each: a size is a whole number, the box flag is true or false, a font
// name is more than blanks, and a bottom position of 1001 is already refused. The 1e300 of
// size_huge has no fraction but is far beyond an int, so it tests the range and not the type.
INSTANTIATE_TEST_SUITE_P(
    Malformed, SubtitleStyleRefused,
    testing::Values(BadStyle{"not_an_object", "[]", "not an object"},
                    BadStyle{"size_as_text", R"({"size_px": "big"})", "size_px"},
                    BadStyle{"size_fraction", R"({"size_px": 12.5})", "size_px"},
                    BadStyle{"size_huge", R"({"size_px": 1e300})", "size"},
                    BadStyle{"box_as_number", R"({"box": 1})", "box"},
                    BadStyle{"bad_colour", R"({"color": "red"})", "colour"},
                    BadStyle{"off_the_frame", R"({"bottom_y": 1001})", "position"},
                    BadStyle{"no_font", R"({"font": " "})", "font"},
                    BadStyle{"spacing", R"({"line_spacing_percent": 10})", "spacing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubtitleTrack, CueTextOfTheWrongTypeIsRefused) {
    Project p;
    addSubtitleTracks(p, {{0, 1000, "x"}}, QStringLiteral("S"));
    QByteArray file = writeOtio(p);
    // Depends on how writeOtio spaces its JSON. If the pattern were not found, the file would stay
    // valid and the refusal expected below would not come.
    file.replace("\"text\": \"x\"", "\"text\": 5");
    auto read = readOtio(file);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.message().contains(QLatin1String("text"))) << read.message().toStdString();
}

TEST(SubtitleTrack, AStyleOfAnOlderFileKeepsTheDefaultsItLacks) {
    Project p;
    addSubtitleTracks(p, {{0, 1000, "x"}}, QStringLiteral("S"));
    QByteArray file = writeOtio(p);
    const int at = file.indexOf("\"subtitle_style\"");
    ASSERT_GT(at, 0);
    // The first closing brace ends the style only because its values are plain ones, with no
    // object nested inside.
    const int open = file.indexOf('{', at), close = file.indexOf('}', at);
    file.replace(open, close - open + 1, "{\"size_px\": 30}");
    auto read = readOtio(file);
    ASSERT_TRUE(read) << read.message().toStdString();
    SubtitleStyle expected;
    expected.sizePx = 30;
    EXPECT_EQ(read->track(0).style, expected);
}

TEST(SubtitleTrack, CountsInMilliseconds) {
    Project p;
    const size_t t = p.addTrack(TrackKind::Subtitle, QStringLiteral("S"));
    EXPECT_EQ(p.unitsAtFrame(TrackKind::Subtitle, 25), 1000);
    // 1019 ms is 25.475 frames of 40 ms and counts as frame 25.
    EXPECT_EQ(p.frameAtUnits(TrackKind::Subtitle, 1019), 25);
    EXPECT_EQ(p.trackRate(t), (Rate{1000, 1}));
}

TEST(SubtitleTrack, CuesSplitTrimAndMoveAsClips) {
    Project p;  // 25 fps: a frame is 40 ms
    // No overlap, so one track; its items are gap, A, gap, B, at index 0 to 3.
    const size_t t = addSubtitleTracks(p, {{1000, 3000, "A"}, {5000, 6000, "B"}}, "S").at(0);
    Editor editor(p);
    // Looks the id up anew on each call, because the split moves the later items: B goes from
    // index 3 to 4.
    const auto clipAt = [&](size_t index) {
        return std::get<Clip>(editor.project().track(t).items.at(index)).id;
    };
    ASSERT_TRUE(editor.split(clipAt(1), 50));  // at 2 s
    EXPECT_EQ(subtitleCues(editor.project().track(t)),
              (std::vector<SubtitleCue>{{1000, 2000, "A"}, {2000, 3000, "A"}, {5000, 6000, "B"}}));
    // B now runs from 5000 to 5800, and the move keeps those 800 ms, hence 4000 to 4800.
    ASSERT_TRUE(editor.trimOut(clipAt(4), -5));   // 200 ms earlier
    ASSERT_TRUE(editor.move(clipAt(4), t, 100));  // to 4 s
    EXPECT_EQ(subtitleCues(editor.project().track(t)),
              (std::vector<SubtitleCue>{{1000, 2000, "A"}, {2000, 3000, "A"}, {4000, 4800, "B"}}));
    editor.undo();
    editor.undo();
    editor.undo();
    // One undo for each of split, trim and move brings back the same saved bytes.
    EXPECT_EQ(writeOtio(editor.project()), writeOtio(p));
}

}  // namespace
}  // namespace orxt
