/*
 * Flattens a decoded frame into one list of samples, plane after plane and row after row without
 * the padding, and compares two such lists at the source's depth. Both lists have to come in that
 * same order, since samples are matched by index alone.
 */
#include "frame_compare.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace orxr_test {

Samples samplesOf(const AVFrame* frame) {
    Samples s;
    s.width = frame->width;
    s.height = frame->height;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // The first component's depth stands for every plane.
    s.depth = desc->comp[0].depth;
    const int planes = av_pix_fmt_count_planes(static_cast<AVPixelFormat>(frame->format));
    for (int p = 0; p < planes; ++p) {
        const bool chroma = p == 1 || p == 2;
        // Rounded up, as an odd size needs: 5 columns at half chroma width have 3 chroma samples.
        const int w = chroma ? AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w) : frame->width;
        const int h = chroma ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
        for (int y = 0; y < h; ++y) {
            // linesize counts bytes and may exceed the row's samples, so the row is found in bytes
            // before any 16-bit cast.
            const uint8_t* row = frame->data[p] + static_cast<ptrdiff_t>(y) * frame->linesize[p];
            for (int x = 0; x < w; ++x) {
                s.values.push_back(s.depth > 8 ? reinterpret_cast<const uint16_t*>(row)[x]
                                               : row[x]);
            }
        }
    }
    return s;
}

std::string compareSamples(const Samples& written, const Samples& source) {
    if (written.width != source.width || written.height != source.height) return "other size";
    if (written.values.size() != source.values.size()) return "other layout";
    const int shift = written.depth - source.depth;
    // Checked before the loop, because shifting by a negative count is undefined.
    if (shift < 0) return "written with fewer bits than the source";
    for (size_t i = 0; i < written.values.size(); ++i) {
        // With 10 bits against 8 the shift is 2: 940 to 943 all match 235.
        if ((written.values[i] >> shift) != source.values[i]) {
            return "sample " + std::to_string(i) + " is " + std::to_string(written.values[i]) +
                   ", the source's " + std::to_string(source.values[i]);
        }
    }
    return {};
}

}  // namespace orxr_test
