#pragma once
// Every picture of a source, decoded from its start by the reference decoder
// (FFmpeg alone), by frame index.
#include <map>
#include <string>
#include <vector>

#include "frame_compare.h"
#include "orxt/rational.h"
#include "render/source_time.h"

namespace orxr_test {

const std::vector<Samples>& sourceFrames(const std::string& path);

// The index of the frame whose start is nearest to `time` in a source of
// frames at `fps` (the last one starting by half a frame after it).
size_t frameShownAt(const std::vector<Samples>& frames, orxr::SourceTime time, orxt::Rate fps);

}  // namespace orxr_test
