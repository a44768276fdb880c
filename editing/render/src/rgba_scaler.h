#pragma once
// The project's picture for a screen: any decoder frame scaled (swscale,
// bilinear) to fit inside a view, aspect kept, as RGBA bytes, rows packed.
#include <cstdint>
#include <vector>

#include "av_ptr.h"
#include "render/status.h"

namespace orxr {

class RgbaScaler {
public:
    // The size a width × height picture takes inside a view of viewWidth ×
    // viewHeight (at least 1 × 1; a view of 0 × 0 keeps the picture's size).
    static void fit(int width, int height, int viewWidth, int viewHeight, int* outWidth,
                    int* outHeight);

    // `frame` scaled to outWidth × outHeight into rgba (outWidth × 4 bytes a row).
    Status scale(const AVFrame* frame, int outWidth, int outHeight, std::vector<uint8_t>* rgba);

private:
    ff::SwsPtr sws_;
};

}  // namespace orxr
