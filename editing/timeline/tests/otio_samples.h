/*
 * Builds .otio text by joining strings, so tests can have any input they like, right or wrong.
 * `rt` writes one time, `range` puts two of them into a time range, and `foreignProject` sets such
 * ranges into a whole timeline. Nothing is parsed or checked on the way: a rate of 0 or a negative
 * length comes out as asked, and judging it is left to the reader under test. The functions hold
 * no state and are inline, so several test files can include them.
 */
#pragma once
// .otio texts for the reader's tests: one written by "another tool" with
// every schema the model reads, and things it does not know.

#include <QByteArray>

namespace orxt::test {

// The value comes first among the arguments, though the rate is first in the text. 17 significant
// digits are enough to give back the same double, so 30000.0 / 1001.0 reaches the reader
// unchanged; with fewer, it would get a rate slightly off the one meant.
inline QByteArray rt(double value, double rate) {
    return QByteArray("{\"OTIO_SCHEMA\": \"RationalTime.1\", \"rate\": ") +
           QByteArray::number(rate, 'g', 17) +
           ", \"value\": " + QByteArray::number(value, 'g', 17) + "}";
}

// The second argument is a length and not an end: range(90, 20, 25) runs from 90 to 110. Start and
// duration share one rate, so a range of mixed rates has to be put together from two `rt` calls.
inline QByteArray range(double start, double duration, double rate) {
    return "{\"OTIO_SCHEMA\": \"TimeRange.1\", \"start_time\": " + rt(start, rate) +
           ", \"duration\": " + rt(duration, rate) + "}";
}

// Timeline.1 at 29.97: a Clip.1 and a Clip.2 with a transition between, a
// gap, an item of an unknown schema, a nested stack, a track of an unknown
// kind, a clip on a missing reference, an audio track at 48 kHz, and
// other tools' metadata on every level.
inline QByteArray foreignProject() {
    // Divided as doubles; whole numbers would give 29.
    const double fps = 30000.0 / 1001.0;
    // The raw string is broken wherever a time is put in. Tests find tracks and items by their
    // index, so a new one belongs at the end, or the tests have to follow. Some values depend on
    // each other: clip "one" and its sound share link 7, and the sound's times are the picture's
    // times 1601.6, so 10 frames are 16016 samples, 100 are 160160 and 3000 are 4804800. The start
    // of 108000 frames is an hour counted at 30 frames a second.
    return R"({
  "OTIO_SCHEMA": "Timeline.1", "name": "cut", "global_start_time": )" +
           rt(108000, fps) + R"(,
  "metadata": {"other_tool": {"project_id": 42, "bins": ["a", "b"]}},
  "tracks": {
    "OTIO_SCHEMA": "Stack.1", "name": "tracks", "source_range": null, "effects": [],
    "markers": [], "enabled": true, "metadata": {"stack_note": "kept"},
    "children": [
      {"OTIO_SCHEMA": "Track.1", "name": "V1", "kind": "Video", "source_range": null,
       "effects": [], "markers": [{"OTIO_SCHEMA": "Marker.2", "name": "m", "color": "RED",
         "marked_range": )" +
           range(0, 1, fps) + R"(, "metadata": {}, "comment": ""}],
       "enabled": true, "metadata": {"track_meta": true},
       "children": [
         {"OTIO_SCHEMA": "Clip.1", "name": "one", "source_range": )" +
           range(10, 100, fps) + R"(,
          "effects": [{"OTIO_SCHEMA": "LinearTimeWarp.1", "name": "", "effect_name": "",
            "time_scalar": 1.0, "metadata": {}}],
          "markers": [], "enabled": true, "metadata": {"clip_meta": "x", "orx": {"link": 7}},
          "media_reference": {"OTIO_SCHEMA": "ExternalReference.1", "name": "one.mov",
            "target_url": "file:///media/one.mov", "available_range": )" +
           range(0, 3000, fps) + R"(,
            "available_image_bounds": null, "metadata": {"ref_meta": 1}}},
         {"OTIO_SCHEMA": "Transition.1", "name": "dissolve", "transition_type": "SMPTE_Dissolve",
          "in_offset": )" +
           rt(5, fps) + R"(, "out_offset": )" + rt(6, fps) + R"(,
          "metadata": {"t": 1}},
         {"OTIO_SCHEMA": "Clip.2", "name": "two", "source_range": )" +
           range(0, 50, fps) + R"(,
          "effects": [], "markers": [], "enabled": false, "metadata": {},
          "active_media_reference_key": "HIGH",
          "media_references": {
            "HIGH": {"OTIO_SCHEMA": "ExternalReference.1", "name": "", "metadata": {},
                     "target_url": "/media/two.mov", "available_range": null},
            "PROXY": {"OTIO_SCHEMA": "ExternalReference.1", "name": "", "metadata": {},
                     "target_url": "/proxy/two.mov", "available_range": null}}},
         {"OTIO_SCHEMA": "Gap.1", "name": "", "source_range": )" +
           range(0, 24, fps) + R"(,
          "effects": [], "markers": [], "enabled": true, "metadata": {"gap_meta": 2}},
         {"OTIO_SCHEMA": "Vendor.Title.3", "name": "title", "length_hint": 9,
          "source_range": )" +
           range(0, 30, fps) + R"(, "metadata": {}},
         {"OTIO_SCHEMA": "Stack.1", "name": "nested", "source_range": null, "effects": [],
          "markers": [], "metadata": {}, "children": [
            {"OTIO_SCHEMA": "Track.1", "kind": "Video", "name": "", "children": [
              {"OTIO_SCHEMA": "Gap.1", "source_range": )" +
           range(0, 12, fps) + R"(}]}]},
         {"OTIO_SCHEMA": "Clip.2", "name": "offline", "source_range": )" +
           range(0, 10, fps) + R"(,
          "effects": [], "markers": [], "enabled": true, "metadata": {},
          "active_media_reference_key": "DEFAULT_MEDIA",
          "media_references": {"DEFAULT_MEDIA": {"OTIO_SCHEMA": "MissingReference.1",
            "name": "lost", "available_range": null, "metadata": {"why": "moved"}}}}
       ]},
      {"OTIO_SCHEMA": "Track.1", "name": "A1", "kind": "Audio", "source_range": null,
       "effects": [], "markers": [], "enabled": true, "metadata": {},
       "children": [
         {"OTIO_SCHEMA": "Clip.2", "name": "one", "source_range": )" +
           range(16016, 160160, 48000) + R"(,
          "effects": [], "markers": [], "enabled": true, "metadata": {"orx": {"link": 7, "volume": 0.5}},
          "active_media_reference_key": "DEFAULT_MEDIA",
          "media_references": {"DEFAULT_MEDIA": {"OTIO_SCHEMA": "ExternalReference.1",
            "name": "", "metadata": {}, "target_url": "file:///media/one.mov",
            "available_range": )" +
           range(0, 4804800, 48000) + R"(}}}
       ]},
      {"OTIO_SCHEMA": "Track.1", "name": "subs", "kind": "Subtitle", "children": [],
       "metadata": {"style": "yellow"}},
      {"OTIO_SCHEMA": "Vendor.Lane.1", "name": "lane", "payload": [1, 2, 3]}
    ]
  }
})";
}

}  // namespace orxt::test
