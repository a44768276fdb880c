#pragma once
// Snapping for drags on the timeline: a frame near a cut (any clip's or
// gap's edge on any track) or near the playhead is pulled onto it.

#include <optional>

#include "orxt/project.h"

namespace orxt {

struct SnapOptions {
    int64_t toleranceFrames = 5;
    std::optional<int64_t> playhead;  // a project frame
    ClipId ignore = 0;                // the clip being dragged (and its linked ones)
};

// The cut or playhead nearest to `frame` within the tolerance, else `frame`.
int64_t snapFrame(const Project& project, int64_t frame, const SnapOptions& options);

// A clip of `length` frames dragged to start at `start`: the start that puts
// its start or its end on the nearest cut or playhead within the tolerance.
int64_t snapClipStart(const Project& project, int64_t start, int64_t length,
                      const SnapOptions& options);

}  // namespace orxt
