#pragma once
// Every picture of a movie from the reference decoder (ffref: FFmpeg alone),
// as images, so that the frames the item shows can be checked against an
// independent decode.

#include <QImage>
#include <QString>
#include <vector>

namespace rvtest {

struct ReferenceFrames {
    std::vector<QImage> images;   // RGBA8888, in display order
    std::vector<double> startMs;  // each frame's start, from the container's start

    // The frame displayed at a time: the last one starting at or before it.
    int indexAt(double ms) const;
};

ReferenceFrames decodeAll(const QString& path);

}  // namespace rvtest
