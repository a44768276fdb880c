#pragma once
// Decoded pictures to upright 8-bit RGBA at a requested size.

#include <memory>

#include "av_ptr.h"
#include "ff/frames.h"

namespace ff {

// How large the picture comes out. The size before reduction is the displayed
// size (after rotation); both limits only ever shrink it.
struct Fit {
    int divider = 1;   // width and height divided by this
    int maxWidth = 0;  // 0: no limit; aspect kept
    int maxHeight = 0;
};

class RgbaConverter {
public:
    explicit RgbaConverter(int rotation) : rotation_(rotation) {}

    // Null when the frame cannot be converted (no size, unknown format, no memory).
    std::shared_ptr<VFrameCtx> convert(AVFrame const* frame, Fit const& fit);

private:
    AVBufferRef* allocate(size_t bytes);

    int rotation_;
    SwsPtr sws_;
    // What sws_ converts: a context made for other sizes or formats is a new
    // one, with swscale's default colour space.
    struct Geometry {
        int srcW = 0, srcH = 0, srcFormat = -1, dstW = 0, dstH = 0;
        bool operator==(Geometry const& o) const {
            return srcW == o.srcW && srcH == o.srcH && srcFormat == o.srcFormat && dstW == o.dstW &&
                   dstH == o.dstH;
        }
    } geometry_;
    int colorspace_ = -1;
    int srcRange_ = -1;
    PoolPtr pool_;
    size_t poolSize_ = 0;
    BufferPtr turn_;  // scaled picture before rotation
};

}  // namespace ff
