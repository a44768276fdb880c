#pragma once
// What plain libavformat/libavcodec report about a file, to check the library against.

#include <cstdint>
#include <string>
#include <vector>

#include "ff/frames.h"
#include "ff/types.h"

namespace fstest {

// Start times (seconds from the movie's start) of every frame of the file's first
// video stream, in presentation order, as a straight decode from the start gives them.
std::vector<ff::Rational> referenceFrameTimes(std::string const& path);

uint64_t checksum(ff::VFrameCtx const& f);

}  // namespace fstest
