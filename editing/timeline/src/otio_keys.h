#pragma once
// The JSON keys of the .otio file, as the OpenTimelineIO schemas name them,
// and ours under "orx".

#include <QLatin1String>

namespace orxt::otio {

// A key of known length (QLatin1String's own constructor counts at run time
// for some compilers).
template <int N>
constexpr QLatin1String key(const char (&text)[N]) {
    return QLatin1String(text, N - 1);
}

constexpr QLatin1String kSchema = key("OTIO_SCHEMA");
constexpr QLatin1String kName = key("name");
constexpr QLatin1String kMetadata = key("metadata");
constexpr QLatin1String kTracks = key("tracks");
constexpr QLatin1String kChildren = key("children");
constexpr QLatin1String kKind = key("kind");
constexpr QLatin1String kSourceRange = key("source_range");
constexpr QLatin1String kDuration = key("duration");
constexpr QLatin1String kEffects = key("effects");
constexpr QLatin1String kMarkers = key("markers");
constexpr QLatin1String kEnabled = key("enabled");
constexpr QLatin1String kMediaReference = key("media_reference");
constexpr QLatin1String kMediaReferences = key("media_references");
constexpr QLatin1String kActiveKey = key("active_media_reference_key");
constexpr QLatin1String kDefaultMedia = key("DEFAULT_MEDIA");
constexpr QLatin1String kTargetUrl = key("target_url");
constexpr QLatin1String kAvailableRange = key("available_range");
constexpr QLatin1String kTransitionType = key("transition_type");
constexpr QLatin1String kInOffset = key("in_offset");
constexpr QLatin1String kOutOffset = key("out_offset");
constexpr QLatin1String kGlobalStart = key("global_start_time");

// Ours, in metadata["orx"].
constexpr QLatin1String kOrx = key("orx");
constexpr QLatin1String kWidth = key("width");
constexpr QLatin1String kHeight = key("height");
constexpr QLatin1String kFrameRate = key("frame_rate");  // [num, den]
constexpr QLatin1String kSampleRate = key("sample_rate");
constexpr QLatin1String kLink = key("link");
constexpr QLatin1String kVolume = key("volume");
constexpr QLatin1String kText = key("text");  // a subtitle cue's
constexpr QLatin1String kSubtitleStyle = key("subtitle_style");
// The Track.1 kind of a subtitle track (free text in OpenTimelineIO).
constexpr QLatin1String kSubtitleKind = key("Subtitle");

}  // namespace orxt::otio
