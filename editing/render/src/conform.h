#pragma once
// Pictures of another size fitted inside the project's frame: scaled with the
// aspect kept, centred, on black. Also the black picture of a gap.
extern "C" {
#include <libavutil/pixdesc.h>
}

#include "av_ptr.h"
#include "render/status.h"

namespace orxr {

// The byte offset of pixel (x, y) in plane `plane` of a picture of that format.
ptrdiff_t planeOffset(const AVPixFmtDescriptor* desc, int plane, int x, int y, int linesize);

// A black picture of that size and format.
ff::FramePtr blackFrame(int width, int height, AVPixelFormat format, AVColorRange range);

class Conformer {
public:
    // `source` fitted inside a picture of width × height in `format`; the result
    // stays valid until the next call.
    Status fit(const AVFrame* source, int width, int height, AVPixelFormat format,
               const AVFrame** out);

    // `source` in `format` when that differs only in depth (8-bit samples into
    // a 10- or 12-bit picture of the same layout), each sample shifted up: the
    // same picture, bit for bit, in the project's depth. False when the formats
    // differ otherwise.
    bool deepen(const AVFrame* source, AVPixelFormat format, const AVFrame** out);

private:
    ff::FramePtr deep_;
    ff::SwsPtr sws_;
    ff::FramePtr canvas_;
    ff::FramePtr scaled_;
};

}  // namespace orxr
