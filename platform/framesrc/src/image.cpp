#include "ff/image.h"

#include <cmath>

#include "decoder_access.h"
#include "ff/decoder.h"
#include "movie_cache.h"

namespace ff {

namespace {

// The time a request names: its own, or its position within the movie's duration.
Rational requestedTime(RequireMvImage const& req, MovieCtx const& movie) {
    if (req.time_.valid()) return req.time_;
    double pos = req.position_;
    if (!std::isfinite(pos) || pos < 0.0) pos = 0.0;
    if (pos > 1.0) pos = 1.0;
    return Rational{int64_t(std::llround(pos * double(movie.duration_))), 1000000};
}

}  // namespace

std::shared_ptr<VFrameCtx> getMovieImage(char const* path, RequireMvImage const& req, Rational* actual) {
    if (actual) *actual = Rational{0, 1};
    if (req.maxWidth_ < 0 || req.maxHeight_ < 0) return nullptr;
    try {
        MovieCtx* movie = getMovieInfo(path, nullptr);
        if (!movie || movie->videoCount_ == 0) return nullptr;
        auto decoder = takeImageDecoder(movie);
        if (!decoder) return nullptr;
        auto frame = DecoderAccess::videoFrame(*decoder, requestedTime(req, *movie),
                                               Fit{1, req.maxWidth_, req.maxHeight_});
        returnImageDecoder(movie, std::move(decoder));
        if (frame && actual) *actual = frame->time_;
        return frame;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace ff
