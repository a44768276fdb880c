#pragma once
// A picture with see-through parts (text drawn by the text painter) laid over
// a decoded frame in the frame's own pixel format and colours, so that burning
// subtitles in changes no pixel outside their ink.
#include <QImage>
#include <QPoint>

#include "av_ptr.h"
#include "render/status.h"

namespace orxr {

class OverlayBlender {
public:
    // Lays `overlay` (QImage::Format_ARGB32_Premultiplied) over `frame`,
    // which must be writable, with its top left at `at`. Planar YUV of 8 to
    // 16 bits is blended in place, by the frame's matrix and range; any other
    // format goes to RGB and back through swscale.
    Status blend(AVFrame* frame, const QImage& overlay, QPoint at);

private:
    Status blendThroughRgb(AVFrame* frame, const QImage& overlay, QPoint at);

    QImage rgb_;
    ff::SwsPtr toRgb_;
    ff::SwsPtr fromRgb_;
};

// Whether blend() lays overlays onto this format in place.
bool blendsInPlace(AVPixelFormat format);

}  // namespace orxr
