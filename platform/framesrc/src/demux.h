#pragma once
// Opening movie files for reading.

#include <atomic>
#include <cstdint>

#include "av_ptr.h"
#include "ff/open_check.h"

namespace ff {

// Opens a regular file with the file protocol only (no URLs, pipes, devices or
// protocol prefixes) and reads its stream information. The open never waits on
// a pipe or device, and gives up when `abort` (may be null) becomes true or
// its own deadline passes. Null on any failure; `why` (may be null) receives
// what was found, also on success. The streams of `quiet` (bit i: stream i),
// known from an earlier probe to have no decoder, are left out of the search
// for stream information, so FFmpeg does not complain about them again.
FormatPtr openInput(char const* path, std::atomic<bool>* abort, OpenCheck* why = nullptr,
                    uint32_t quiet = 0);

// The coding of a stream, for saying which format cannot be decoded.
StreamCoding codingOf(AVStream const* st);

// The movie's time zero in AV_TIME_BASE units: the container's start time, or 0.
int64_t movieStart(AVFormatContext const* fmt);

// Rotation of the display matrix of a stream, clockwise, one of 0, 90, 180, 270.
int streamRotation(AVStream const* st);

// Whether this FFmpeg has a decoder for the stream's codec.
bool hasDecoder(AVStream const* st);

// A video stream that carries pictures to decode (not an attached cover picture).
bool isMovieVideo(AVStream const* st);

}  // namespace ff
