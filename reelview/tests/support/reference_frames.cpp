/*
 * Collects every picture of a movie and its start time through ffref's stream reader and
 * converter, giving tests two parallel vectors in which indexAt finds the picture due at a time.
 */
#include "reference_frames.h"

#include "ffref/rgba.h"
#include "ffref/stream.h"

namespace rvtest {

int ReferenceFrames::indexAt(double ms) const {
    int index = 0;
    // The scan keeps the last match; 0 is also the answer for an empty list.
    for (size_t i = 0; i < startMs.size(); ++i)
        if (startMs[i] <= ms + 1e-6) index = int(i);
    return index;
}

ReferenceFrames decodeAll(const QString& path) {
    ReferenceFrames out;
    ffref::Stream video(path.toStdString(), AVMEDIA_TYPE_VIDEO);
    ffref::Rgba rgba;
    video.decodeAll([&](AVFrame* frame, ff::Rational start) {
        const std::vector<uint8_t>& pixels = rgba.convert(*frame);
        const QImage view(pixels.data(), frame->width, frame->height, frame->width * 4,
                          QImage::Format_RGBA8888);
        // The view only borrows the converter's pixels, so a deep copy is needed to keep the
        // picture beyond this callback.
        out.images.push_back(view.copy());
        out.startMs.push_back(start.toDouble() * 1000.0);
        return true;
    });
    return out;
}

}  // namespace rvtest
