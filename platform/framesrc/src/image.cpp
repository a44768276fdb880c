/*
 * Fetches a single picture of a movie without the caller owning a decoder. A decoder is borrowed
 * from the idle pool, asked for the frame at the requested time within the size limits, and handed
 * back once the rows are repacked. Failures, exceptions included, come out as null.
 */
#include "ff/image.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "decoder_access.h"
#include "ff/decoder.h"
#include "ff/movie.h"
#include "image_decoder_pool.h"

namespace ff {

namespace {

// The time a request names: its own, or its position within the movie's duration.
Rational requestedTime(RequireMvImage const& req, MovieCtx const& movie) {
    if (req.time_.valid()) return req.time_;
    double pos = req.position_;
    // NaN and both infinities go to the start, before the cast, which is undefined for NaN.
    // Position 0.25 of a duration_ of 8000000 gives 2000000/1000000, two seconds.
    if (!std::isfinite(pos) || pos < 0.0) pos = 0.0;
    if (pos > 1.0) pos = 1.0;
    return Rational{int64_t(std::llround(pos * double(movie.duration_))), 1000000};
}

// The decoder's frames have padded rows; a single picture promises rows of
// exactly 4 × width bytes.
std::shared_ptr<VFrameCtx> withExactRows(std::shared_ptr<VFrameCtx> f) {
    if (!f) return f;
    size_t const row = size_t(f->width_) * 4;
    if (size_t(f->linesize_) == row) return f;
    auto bytes = std::make_shared<std::vector<uint8_t>>(row * size_t(f->height_));
    for (int y = 0; y < f->height_; ++y)
        std::memcpy(bytes->data() + row * size_t(y), f->pixels_ + size_t(f->linesize_) * size_t(y),
                    row);
    // Copies the descriptor, so other holders of the original frame see no change.
    auto out = std::make_shared<VFrameCtx>(*f);
    out->linesize_ = int(row);
    out->nbytes_ = int(bytes->size());
    // Taken before the move below empties `bytes`; the vector stays put, so the pointer lasts as
    // long as storage_.
    out->pixels_ = bytes->data();
    out->storage_ = std::move(bytes);
    return out;
}

}  // namespace

std::shared_ptr<VFrameCtx> getMovieImage(char const* path, RequireMvImage const& req,
                                         Rational* actual) {
    if (actual) *actual = Rational{0, 1};
    if (req.maxWidth_ < 0 || req.maxHeight_ < 0) return nullptr;
    try {
        MovieCtx* movie = getMovieInfo(path, nullptr);
        if (!movie || movie->videoCount_ == 0) return nullptr;
        auto decoder = takeImageDecoder(movie);
        if (!decoder) return nullptr;
        auto frame = withExactRows(DecoderAccess::videoFrame(*decoder, requestedTime(req, *movie),
                                                             Fit{1, req.maxWidth_, req.maxHeight_},
                                                             req.exact_ != 0));
        // Not reached on a throw: the decoder is then destroyed, not pooled.
        returnImageDecoder(movie, std::move(decoder));
        if (frame && actual) *actual = frame->time_;
        return frame;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace ff
