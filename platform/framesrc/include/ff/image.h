#pragma once
// Single pictures of a movie file without a decoder of one's own.

#include <memory>

#include "ff/export.h"
#include "ff/frames.h"

namespace ff {

// The frame displayed at req.time_ (or, when that is 0/0, at req.position_ ×
// duration), scaled to fit req.maxWidth_ × req.maxHeight_, rows of 4 × width bytes.
// Writes the frame's start time to *actual when actual is set (0/1 if none).
// Empty for unreadable files and files without video. Thread-safe.
FF_API std::shared_ptr<VFrameCtx> getMovieImage(char const* path, RequireMvImage const& req,
                                                Rational* actual);

}  // namespace ff
