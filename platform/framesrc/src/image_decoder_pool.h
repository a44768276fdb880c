#pragma once
// Idle decoders for getMovieImage, kept per movie: a strip of thumbnails of
// one movie reuses an open decoder instead of opening one per picture.

#include <cstddef>
#include <memory>

#include "ff/decoder.h"
#include "ff/movie.h"

namespace ff {

// A decoder on the movie's first video stream, open: an idle one of the pool,
// else a new one. Null when the movie has no video or it cannot be opened.
std::unique_ptr<FFDecoder> takeImageDecoder(MovieCtx const* movie);
// Hands a decoder back for the next picture of the same movie.
void returnImageDecoder(MovieCtx const* movie, std::unique_ptr<FFDecoder> decoder);
// Closes the idle decoders of all but the `keepMovies` movies used last;
// returns how many were closed.
unsigned releaseIdleImageDecoders(size_t keepMovies);

}  // namespace ff
