#pragma once
// Subtitle cues on the timeline. A subtitle track counts in milliseconds and
// holds its cues as clips (text, no media) with gaps between them, so a cue
// is placed, trimmed, split and moved as any clip is. A track is a line of
// items that cannot overlap: cues that overlap go onto further tracks.

#include <vector>

#include "orxt/project.h"
#include "orxt/subtitle_file.h"

namespace orxt {

// The default style at the size it has on a picture 1080 lines high (48 px
// text at 1080, 11 px at 240); the default itself for an unknown height.
SubtitleStyle defaultSubtitleStyleFor(int frameHeight);

// The cues of a subtitle track, in order.
std::vector<SubtitleCue> subtitleCues(const Track& track);

// Adds subtitle tracks holding the cues, in as few tracks as keep none of
// them overlapping (one for a well-made file), each named `name` (with a
// number after the first) and styled `style`. Returns the new tracks'
// indices. Cues that take no time are left out.
std::vector<size_t> addSubtitleTracks(Project& project, const std::vector<SubtitleCue>& cues,
                                      const QString& name, const SubtitleStyle& style = {});

}  // namespace orxt
