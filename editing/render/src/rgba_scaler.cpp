/*
 * Converts decoded frames to RGBA for display in two independent steps. The static size
 * calculation keeps no state, and the conversion takes whatever output size it is handed, so
 * fitting the picture to a view happens only if the caller passes the first result to the second.
 * The swscale context is kept between conversions.
 */
#include "rgba_scaler.h"

#include <algorithm>

namespace orxr {

void RgbaScaler::fit(int width, int height, int viewWidth, int viewHeight, int* outWidth,
                     int* outHeight) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (viewWidth <= 0 || viewHeight <= 0) {
        *outWidth = width;
        *outHeight = height;
        return;
    }
    // Never larger than the project's own frame: the view scales up itself.
    viewWidth = std::min(viewWidth, width);
    viewHeight = std::min(viewHeight, height);
    // Cross-multiplied, in 64 bits, to find the tighter side without dividing. For 1920×1080 in an
    // 800×800 view, 800·1080 ≤ 800·1920, so the width binds and the height becomes 800·1080/1920 =
    // 450.
    if (static_cast<int64_t>(viewWidth) * height <= static_cast<int64_t>(viewHeight) * width) {
        *outWidth = viewWidth;
        *outHeight = static_cast<int>(static_cast<int64_t>(viewWidth) * height / width);
    } else {
        *outHeight = viewHeight;
        *outWidth = static_cast<int>(static_cast<int64_t>(viewHeight) * width / height);
    }
    *outWidth = std::max(*outWidth, 1);
    *outHeight = std::max(*outHeight, 1);
}

Status RgbaScaler::scale(const AVFrame* frame, int outWidth, int outHeight,
                         std::vector<uint8_t>* rgba) {
    // sws_getCachedContext returns the old context if it still matches and frees it otherwise, so
    // ownership is given up first to avoid a double free.
    sws_.reset(sws_getCachedContext(sws_.release(), frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), outWidth, outHeight,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws_) return Status::failure("the picture cannot be converted for the screen");
    rgba->resize(static_cast<size_t>(outWidth) * outHeight * 4);
    uint8_t* planes[4] = {rgba->data(), nullptr, nullptr, nullptr};
    int strides[4] = {outWidth * 4, 0, 0, 0};
    const int rows =
        sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    if (rows != outHeight) return Status::failure("the picture cannot be converted for the screen");
    return Status::success();
}

}  // namespace orxr
