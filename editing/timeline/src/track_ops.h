#pragma once
// The few changes every edit is made of, on one track in its own units.
// Each either changes the track as described or leaves it as it was and says
// why. normalize() tidies a track after an edit: neighbouring gaps become
// one, a gap at the end goes, and a transition that no longer sits between
// two clips long enough for it goes.

#include "orxt/project.h"
#include "orxt/status.h"

namespace orxt::ops {

// Makes an item start at `at` (splitting the gap or clip across it, or
// padding the track with a gap up to it) and gives that item's index.
// splitClips false: only a gap may be split.
Result<size_t> cutAt(Project& project, size_t track, int64_t at, bool splitClips);

// [start, end) becomes one gap; clips across the edges are shortened.
Status clearRange(Project& project, size_t track, int64_t start, int64_t end);
// [start, end) is taken out; what follows moves back by its length.
Status removeRange(Project& project, size_t track, int64_t start, int64_t end);
// The clip goes to `at`, over gap or past the end only.
Status placeClip(Project& project, size_t track, Clip clip, int64_t at);
// The item goes in at `at`; what follows moves on by its length.
Status insertAt(Project& project, size_t track, int64_t at, Item item);

void normalize(Track& track);

}  // namespace orxt::ops
