#pragma once
// The lossless cut of an H.264 movie: the frames of the given ranges, in their
// order, into a new file of the same codec and parameters. Every group of
// pictures that a range holds whole is copied packet by packet, untouched; the
// pieces of groups at a range's edges are decoded and encoded again (libx264,
// the source's profile, level, size and pixel format, each piece a closed
// group from an IDR, parameter sets of their own beside the source's). Every
// frame of the ranges appears exactly once, at its place. Sound, when given,
// is encoded beside the pictures with the preset's sound encoder (cut points
// rarely fall on the source's sound frames, so it is not copied): as many
// samples as the pictures last, each frame's sound written after it.
//
// A source that cannot be cut this way gives CannotCutLosslessly with the
// reason (not H.264, parameter sets in the stream rather than the container,
// interlaced, frames of different lengths): export it in full instead.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "encode/movie_writer.h"
#include "encode/status.h"

namespace orxa::encode {

// Frames [first, end) of the source, counted from its first frame in presentation order.
struct FrameRange {
    int64_t first = 0;
    int64_t end = 0;
};

// The sound of the cut, frame by frame of the output.
struct CutSound {
    AudioSpec format;
    std::string preset = kDefaultPreset;  // whose sound encoder (AAC for h264, FLAC for lossless)
    // The sound of output frame `frame` (0: the cut's first) into `*samples`
    // (valid until the next call) and the number of its first sample from
    // the cut's start. Asked for in order, once a frame, on a thread of the
    // cut's own (not the caller's) while the pictures are cut; a failure ends
    // the cut with its status.
    std::function<Status(int64_t frame, AVFrame const** samples, int64_t* firstSample)> frame;
};

struct CutSpec {
    std::string source;
    std::string path;  // .mp4 or .mkv; written through NAME.part like every movie
    std::vector<FrameRange> ranges;
    bool overwrite = false;
    std::atomic<bool> const* cancel = nullptr;  // set from any thread to stop
    std::optional<CutSound> sound;
    // Frames written so far out of all, after each group copied or piece encoded.
    std::function<void(int64_t done, int64_t total)> progress;
};

struct CutReport {
    int64_t copiedFrames = 0;
    int64_t encodedFrames = 0;
    int copiedGroups = 0;
    int encodedPieces = 0;
};

Status losslessCut(CutSpec const& spec, CutReport* report = nullptr);

}  // namespace orxa::encode
