#pragma once
// The library's cache of movie contexts, the demuxers left open by probing and
// the idle decoders of getMovieImage.

#include <atomic>
#include <memory>

#include "av_ptr.h"
#include "ff/decoder.h"
#include "ff/movie.h"

namespace ff {

// A demuxer on the context's file: the one probing left open when nobody took it
// yet, else a new one. Null when the file cannot be opened any more.
FormatPtr takeDemuxer(MovieCtx const* movie, std::atomic<bool>* abort);

// A decoder for getMovieImage on the movie's first video stream, open; null if none.
std::unique_ptr<FFDecoder> takeImageDecoder(MovieCtx const* movie);
// Hands an image decoder back for the next picture of the same movie.
void returnImageDecoder(MovieCtx const* movie, std::unique_ptr<FFDecoder> decoder);

}  // namespace ff
