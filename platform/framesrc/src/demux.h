#pragma once
// Opening movie files for reading.

#include <atomic>
#include <cstdint>

#include "av_ptr.h"

namespace ff {

// Opens a regular file with the file protocol only (no URLs, pipes, devices or
// protocol prefixes) and reads its stream information. `abort` (may be null)
// interrupts the open when it becomes true. Null on any failure.
FormatPtr openInput(char const* path, std::atomic<bool>* abort);

// The movie's time zero in AV_TIME_BASE units: the container's start time, or 0.
int64_t movieStart(AVFormatContext const* fmt);

// Rotation of the display matrix of a stream, clockwise, one of 0, 90, 180, 270.
int streamRotation(AVStream const* st);

// A video stream that carries pictures to decode (not an attached cover picture).
bool isMovieVideo(AVStream const* st);

}  // namespace ff
