#pragma once
// Library-internal entry points of FFDecoder.

#include <memory>

#include "ff/decoder.h"
#include "rgba_converter.h"
#include "video_source.h"

namespace ff {

struct DecoderAccess {
    // getVideoFrame with any fitting of the size, not only a divider.
    static std::shared_ptr<VFrameCtx> videoFrame(FFDecoder& d, Rational time, Fit const& fit,
                                                 bool exact = true);
    // Work counters of an open video decoder (zeros otherwise), for benchmarks.
    static VideoSource::Stats videoStats(FFDecoder& d);
    // Bounds the frames an open video decoder keeps for steps back (tests).
    static void limitBackCache(FFDecoder& d, size_t bytes);
};

}  // namespace ff
