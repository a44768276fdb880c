#pragma once
// Where a source can be cut without encoding anything again: the first frame
// of each of its groups of pictures (an IDR picture, after which nothing refers
// to what came before). A lossless cut whose ranges start and end on these
// frames copies every packet; a range edge anywhere else re-encodes the rest
// of that group. For a timeline to mark them, so the user can choose such cuts.
//
// Reads every packet of the source's pictures (no decoding): run it off the
// GUI thread and keep the answer per file. Free of FFmpeg's headers, so the
// editor modules may ask.

#include <cstdint>
#include <string>
#include <vector>

#include "encode/status.h"

namespace orxa::encode {

struct CutPoints {
    // Frames counted in presentation order from the source's first frame, as
    // the lossless cut's ranges count them; increasing, the first one 0.
    std::vector<int64_t> frames;
    int64_t frameCount = 0;
    // The source's frames a second (num/den), at which the frames count.
    int64_t rateNum = 0;
    int64_t rateDen = 1;
};

// CannotCutLosslessly with the reason for a source the lossless cut cannot
// take at all (not H.264, parameter sets in the stream, interlaced, frames not
// at one rate); other codes for a file that cannot be read.
Status findCutPoints(std::string const& path, CutPoints* out);

}  // namespace orxa::encode
