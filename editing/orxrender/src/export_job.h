#pragma once
// A full export: every frame of the range drawn by the render engine and
// written by the encoder library, picture then its sound, frame by frame.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "encode/movie_writer.h"
#include "orxt/subtitle_file.h"
#include "render/renderer.h"

namespace orxrender {

struct ExportJob {
    std::string output;
    std::string preset;
    bool overwrite = false;
    int64_t in = 0;
    int64_t out = 0;  // not included
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(int64_t done, int64_t total)> progress;
    // Cues written as the file's subtitle stream (times from the range's start).
    std::vector<orxt::SubtitleCue> subtitles;
};

// Empty on success; otherwise the reason. The writer is the caller's, so that
// a cancel from another thread reaches it.
std::string runExport(orxr::Renderer& renderer, orxa::encode::MovieWriter& writer,
                      const ExportJob& job, bool* cancelled);

}  // namespace orxrender
