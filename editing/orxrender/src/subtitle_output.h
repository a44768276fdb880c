#pragma once
// Subtitles in an export: a SubRip or WebVTT file added to the project as a
// subtitle track for one render (--subtitle-file), and the cues of the
// project's subtitle tracks for a subtitle stream or an .srt beside the movie
// (--subtitles stream|srt), cut to the exported range.
#include <cstdint>
#include <string>
#include <vector>

#include "orxt/project.h"
#include "orxt/subtitle_file.h"

namespace orxrender {

// Reads the file and lays its cues on new subtitle tracks in the default
// style at the size it has on a picture 1080 lines high. Lines that could not
// be read go to `notes`, one sentence each; empty on success, else the reason.
std::string addSubtitleFile(orxt::Project& project, const std::string& path,
                            std::vector<std::string>* notes);

// Every cue of the project's subtitle tracks shown within project frames
// [in, out), in time order, with times from the range's start and cut to it.
std::vector<orxt::SubtitleCue> cuesInRange(const orxt::Project& project, int64_t in, int64_t out);

// The .srt beside a movie: its path with the extension replaced.
std::string srtPathFor(const std::string& moviePath);

}  // namespace orxrender
