#pragma once
// The export presets by name:
//   h264       libx264 medium, CRF 18, AAC 192 kbit/s (the default)
//   h264-fast  libx264 veryfast, CRF 23, AAC 192 kbit/s
//   lossless   libx264 with QP 0 in the source's chroma, FLAC or PCM sound; Matroska only
//   webm       VP9 (constant quality) and Opus 128 kbit/s
// The container follows the file name: .mp4 (MP4 with the index first), .mkv, .webm.

#include <string>
#include <vector>

#include "encode/status.h"

namespace orxa::encode {

inline constexpr char kDefaultPreset[] = "h264";

std::vector<std::string> presetNames();

// Ok when the preset exists, this FFmpeg has its encoders and the container
// that `path` names can hold its codecs; otherwise the reason.
Status checkPreset(std::string const& preset, std::string const& path);

}  // namespace orxa::encode
