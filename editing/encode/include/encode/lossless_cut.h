#pragma once
// The lossless cut of an H.264 movie: the frames of the given ranges, in their
// order, into a new file of the same codec and parameters. Every group of
// pictures that a range holds whole is copied packet by packet, untouched; the
// pieces of groups at a range's edges are decoded and encoded again (libx264,
// the source's profile, level, size and pixel format, each piece a closed
// group from an IDR, parameter sets of their own beside the source's). Every
// frame of the ranges appears exactly once, at its place. The picture only:
// sound is left to a full export.
//
// A source that cannot be cut this way gives CannotCutLosslessly with the
// reason (not H.264, parameter sets in the stream rather than the container,
// interlaced, frames of different lengths): export it in full instead.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "encode/status.h"

namespace orxa::encode {

// Frames [first, end) of the source, counted from its first frame in presentation order.
struct FrameRange {
    int64_t first = 0;
    int64_t end = 0;
};

struct CutSpec {
    std::string source;
    std::string path;  // .mp4 or .mkv; written through NAME.part like every movie
    std::vector<FrameRange> ranges;
    bool overwrite = false;
    std::atomic<bool> const* cancel = nullptr;  // set from any thread to stop
};

struct CutReport {
    int64_t copiedFrames = 0;
    int64_t encodedFrames = 0;
    int copiedGroups = 0;
    int encodedPieces = 0;
};

Status losslessCut(CutSpec const& spec, CutReport* report = nullptr);

}  // namespace orxa::encode
