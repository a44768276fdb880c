#pragma once
// Decodes every picture of a movie in order with FFmpeg alone, so that the
// frames the item shows can be checked against an independent decode.

#include <QImage>
#include <QString>
#include <vector>

namespace rvtest {

struct ReferenceFrames {
    std::vector<QImage> images;   // RGBA8888, in display order
    std::vector<double> startMs;  // each frame's start time, from the stream's start

    // The frame displayed at a time: the last one starting at or before it.
    int indexAt(double ms) const;
};

ReferenceFrames decodeAll(const QString& path);

// What libavformat reports about a file.
struct ProbedInfo {
    bool ok = false;
    int width = 0, height = 0;
    long long durationUs = 0;
    int fpsNum = 0, fpsDen = 1;
    int audioStreams = 0, videoStreams = 0;
};
ProbedInfo probeWithLibav(const QString& path);

}  // namespace rvtest
