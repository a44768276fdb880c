#pragma once
// Whether a project can be written by the lossless cut (whole groups of
// pictures copied, only the cut edges encoded): one video track of clips from
// one source at the project's size and rate, without gaps, transitions,
// effects or anything the compositor would change in the picture (a
// transform or its keyframes, a still or text, a clip switched off), into
// .mp4 or .mkv. Its sound, whatever its audio tracks hold, is
// the render engine's mix, encoded beside the pictures. The ranges to cut, or
// the reason there are none.
#include <string>
#include <vector>

#include "encode/lossless_cut.h"
#include "orxt/project.h"

namespace orxrender {

struct SmartPlan {
    std::string source;
    std::vector<orxa::encode::FrameRange> ranges;
};

// `in`, `out`: the project frames to write; `output`: the movie's file name.
bool planSmartCut(const orxt::Project& project, const std::string& baseDir, int64_t in, int64_t out,
                  const std::string& output, SmartPlan* plan, std::string* why);

}  // namespace orxrender
