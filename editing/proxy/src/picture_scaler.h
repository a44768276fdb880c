#pragma once
// swscale with the full-range (JPEG) formats given as their plain twins and
// the range set explicitly, which is what swscale wants of them.

#include "av_ptr.h"

namespace orxa::proxy {

class PictureScaler {
public:
    // Scales `in` into the planes given; false when swscale refuses.
    bool scale(AVFrame const* in, uint8_t* const planes[], int const strides[], int width,
               int height, AVPixelFormat format, int flags);

private:
    struct Key {
        int inWidth = 0, inHeight = 0;
        AVPixelFormat in = AV_PIX_FMT_NONE;
        bool inFull = false;
        int width = 0, height = 0;
        AVPixelFormat out = AV_PIX_FMT_NONE;
        bool outFull = false;
        int flags = 0;
        bool operator==(Key const& o) const {
            return inWidth == o.inWidth && inHeight == o.inHeight && in == o.in &&
                   inFull == o.inFull && width == o.width && height == o.height && out == o.out &&
                   outFull == o.outFull && flags == o.flags;
        }
    };
    ff::SwsPtr sws_;
    Key key_;
};

}  // namespace orxa::proxy
