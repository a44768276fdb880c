/*
 * Builds RGBA frames whose colours encode their own coordinates, so a test can tell from one drawn
 * pixel which source pixel it came from.
 */
#include "synthetic_frame.h"

namespace rvtest {

std::shared_ptr<ff::VFrameCtx> patternFrame(int width, int height, int originWidth,
                                            int originHeight, uint8_t seed) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bytes->data() + (size_t(y) * width + x) * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = seed;
            p[3] = 255;
        }
    auto frame = std::make_shared<ff::VFrameCtx>();
    frame->width_ = width;
    frame->height_ = height;
    // Rows are packed without padding.
    frame->linesize_ = width * 4;
    frame->originWidth_ = originWidth;
    frame->originHeight_ = originHeight;
    frame->pixels_ = bytes->data();
    frame->nbytes_ = int(bytes->size());
    // pixels_ is a bare pointer into this buffer; sharing it here keeps the pixels alive as long
    // as the frame.
    frame->storage_ = bytes;
    return frame;
}

// The mask matches the wrap of uint8_t above: column 256 is 0 again.
QColor patternColor(int x, int y, uint8_t seed) { return QColor(x & 255, y & 255, seed); }

}  // namespace rvtest
