#pragma once
// orxrender's command line.
#include <cstdint>
#include <optional>
#include <string>

namespace orxrender {

struct Options {
    std::string project;
    std::string output;
    std::string preset = "h264";
    bool smart = false;
    bool overwrite = false;
    bool progress = false;
    bool help = false;
    std::string range;  // as given: "IN-OUT" in frames or timecodes
    // The subtitle tracks: "burn" into the picture, a "stream" in the file,
    // or an "srt" file beside it.
    std::string subtitles = "burn";
    std::string subtitleFile;  // a .srt/.vtt added as a subtitle track for this render
};

// The options, or an empty result with the reason in `error`.
std::optional<Options> parseOptions(int argc, char** argv, std::string* error);

std::string usage();

// [in, out) in project frames from "IN-OUT": frame numbers (OUT not included)
// or timecodes HH:MM:SS:FF at the rate's nominal whole frames a second.
std::optional<std::pair<int64_t, int64_t>> parseRange(const std::string& text, int64_t rateNum,
                                                      int64_t rateDen, std::string* error);

}  // namespace orxrender
