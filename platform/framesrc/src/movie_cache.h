#pragma once
// The library's cache of movie contexts and the demuxers left open by probing.

#include <atomic>
#include <cstddef>

#include "av_ptr.h"
#include "ff/movie.h"

namespace ff {

// A demuxer on the context's file: the one probing left open when nobody took it
// yet, else a new one. Null when the file cannot be opened any more.
FormatPtr takeDemuxer(MovieCtx const* movie, std::atomic<bool>* abort);
// Closes the idle demuxers of all but the `keep` movies used last; returns how
// many were closed.
unsigned releaseIdleDemuxers(size_t keep);

}  // namespace ff
