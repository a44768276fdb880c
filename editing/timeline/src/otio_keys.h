#pragma once
// The JSON keys of the .otio file, as the OpenTimelineIO schemas name them,
// and ours under "orx".

#include <QLatin1String>

namespace orxt::otio {

constexpr QLatin1String kSchema("OTIO_SCHEMA");
constexpr QLatin1String kName("name");
constexpr QLatin1String kMetadata("metadata");
constexpr QLatin1String kTracks("tracks");
constexpr QLatin1String kChildren("children");
constexpr QLatin1String kKind("kind");
constexpr QLatin1String kSourceRange("source_range");
constexpr QLatin1String kDuration("duration");
constexpr QLatin1String kEffects("effects");
constexpr QLatin1String kMarkers("markers");
constexpr QLatin1String kEnabled("enabled");
constexpr QLatin1String kMediaReference("media_reference");
constexpr QLatin1String kMediaReferences("media_references");
constexpr QLatin1String kActiveKey("active_media_reference_key");
constexpr QLatin1String kDefaultMedia("DEFAULT_MEDIA");
constexpr QLatin1String kTargetUrl("target_url");
constexpr QLatin1String kAvailableRange("available_range");
constexpr QLatin1String kTransitionType("transition_type");
constexpr QLatin1String kInOffset("in_offset");
constexpr QLatin1String kOutOffset("out_offset");
constexpr QLatin1String kGlobalStart("global_start_time");

// Ours, in metadata["orx"].
constexpr QLatin1String kOrx("orx");
constexpr QLatin1String kWidth("width");
constexpr QLatin1String kHeight("height");
constexpr QLatin1String kFrameRate("frame_rate");  // [num, den]
constexpr QLatin1String kSampleRate("sample_rate");
constexpr QLatin1String kLink("link");
constexpr QLatin1String kVolume("volume");

}  // namespace orxt::otio
