#pragma once
// Pictures to the video encoder's size and pixel format. A picture already in
// them goes on as a new reference to the same buffers: never copied, never
// through RGB. Others are converted with swscale.

#include <cstdint>

#include "av_ptr.h"
#include "encode/status.h"

namespace orxa::encode {

class PictureConverter {
public:
    // The encoder's size and format, and the colour matrix and range it is told.
    PictureConverter(AVCodecContext const* encoder);

    // `out` (empty) becomes the picture for the encoder.
    Status prepare(AVFrame const* in, AVFrame* out);

    // How many pictures had to be converted.
    int64_t converted() const { return converted_; }

private:
    int width_, height_;
    AVPixelFormat format_;
    AVColorSpace space_;
    AVColorRange range_;
    ff::SwsPtr sws_;
    int64_t converted_ = 0;
};

}  // namespace orxa::encode
