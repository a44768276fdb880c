/*
 * Reads the command line in two steps that the caller runs apart. parseOptions sorts the arguments
 * into an Options value but keeps the --range text as given, since its timecodes mean nothing
 * without a frame rate. parseRange takes that text later, together with the rate as a fraction,
 * and turns it into frame numbers. Both report failure as an empty optional with the reason in
 * `error`, which must point to a string and is left untouched on success.
 */
#include "options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace orxrender {

std::string usage() {
    return "usage: orxrender PROJECT.otio -o OUT [--preset NAME] [--smart] [--overwrite]\n"
           "                 [--range IN-OUT] [--progress] [--subtitles burn|stream|srt]\n"
           "                 [--subtitle-file FILE.srt]\n"
           "  -o, --output OUT  the movie to write; .mp4, .mkv or .webm\n"
           "  --preset NAME     h264 (default), h264-fast, lossless (.mkv), webm\n"
           "  --smart           copy whole groups of pictures of one H.264 source and encode\n"
           "                    only the cut edges, where the project allows it\n"
           "  --overwrite       replace OUT if it exists\n"
           "  --range IN-OUT    only project frames IN to OUT (OUT not included), as frame\n"
           "                    numbers (0-250) or timecodes HH:MM:SS:FF "
           "(00:00:01:00-00:00:10:00)\n"
           "  --progress        print \"progress DONE TOTAL\" lines (frames) on stdout\n"
           "  --subtitles HOW   the subtitle tracks burned into the picture (burn, the\n"
           "                    default), as a stream in the file (stream: mov_text in\n"
           "                    MP4, SubRip in Matroska) or as OUT's name with .srt (srt)\n"
           "  --subtitle-file FILE  a SubRip or WebVTT file added as a subtitle track\n";
}

// One pass from left to right, so an option given twice keeps its last value. Whether a project
// and an output were given is checked only after the loop, when the order of the arguments no
// longer matters.
std::optional<Options> parseOptions(int argc, char** argv, std::string* error) {
    Options o;
    std::vector<std::string> files;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures `i` by reference: taking the value also moves the loop past it. The next
        // argument is taken as it stands, even when it begins with a dash.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        // An empty argument and a lone "-" count as files. After "--" everything does, which is
        // how a project named "-a.otio" can be given.
        if (endOfOptions || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
        } else if (a == "--") {
            endOfOptions = true;
        } else if (a == "-o" || a == "--output") {
            auto v = value("-o");
            if (!v) return std::nullopt;
            o.output = *v;
        } else if (a == "--preset") {
            auto v = value("--preset");
            if (!v) return std::nullopt;
            o.preset = *v;
        } else if (a == "--range") {
            auto v = value("--range");
            if (!v) return std::nullopt;
            o.range = *v;
        } else if (a == "--subtitles") {
            auto v = value("--subtitles");
            if (!v) return std::nullopt;
            if (*v != "burn" && *v != "stream" && *v != "srt") {
                *error = "--subtitles takes burn, stream or srt, not " + *v;
                return std::nullopt;
            }
            o.subtitles = *v;
        } else if (a == "--subtitle-file") {
            auto v = value("--subtitle-file");
            if (!v) return std::nullopt;
            o.subtitleFile = *v;
        } else if (a == "--smart") {
            o.smart = true;
        } else if (a == "--overwrite") {
            o.overwrite = true;
        } else if (a == "--progress") {
            o.progress = true;
        } else if (a == "-h" || a == "--help") {
            // Returns before the checks below, so --help works without a project or an output. An
            // error in an earlier argument still wins.
            o.help = true;
            return o;
        } else {
            *error = "unknown option " + a;
            return std::nullopt;
        }
    }
    if (files.size() != 1) {
        *error = files.empty() ? "no project given" : "more than one project given";
        return std::nullopt;
    }
    o.project = files[0];
    if (o.output.empty()) {
        *error = "no output given (-o OUT)";
        return std::nullopt;
    }
    return o;
}

namespace {

std::optional<int64_t> parseTime(const std::string& text, int64_t fps) {
    if (text.empty()) return std::nullopt;
    std::vector<int64_t> fields;
    size_t at = 0;
    // `<=` rather than `<` lets a trailing colon give one more, empty part, which is then refused:
    // "1:" fails instead of passing as frame 1.
    while (at <= text.size()) {
        size_t colon = text.find(':', at);
        std::string part =
            text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        // Digits only, so no sign or space gets through, and at most 12 of them, which strtoll
        // holds without overflow.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
            part.size() > 12) {
            return std::nullopt;
        }
        fields.push_back(std::strtoll(part.c_str(), nullptr, 10));
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    if (fields.size() == 1) return fields[0];
    if (fields.size() != 4 || fields[1] >= 60 || fields[2] >= 60 || fields[3] >= fps) {
        return std::nullopt;
    }
    // Minutes, seconds and frames are bounded above, hours are not. At 25 a second 00:01:00:12 is
    // 60 * 25 + 12 = frame 1512.
    return ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * fps + fields[3];
}

}  // namespace

std::optional<std::pair<int64_t, int64_t>> parseRange(const std::string& text, int64_t rateNum,
                                                      int64_t rateDen, std::string* error) {
    // Rounds up to whole frames: 24000/1001 gives 25000 / 1001 = 24, and 25/1 stays 25. `rateDen`
    // must not be zero.
    const int64_t fps = (rateNum + rateDen - 1) / rateDen;  // 30000/1001 counts 30 a second
    size_t dash = text.find('-');
    std::optional<int64_t> in, out;
    if (dash != std::string::npos) {
        in = parseTime(text.substr(0, dash), fps);
        out = parseTime(text.substr(dash + 1), fps);
    }
    // An empty range such as 5-5 is refused too. A second dash ends up in OUT, where parseTime
    // rejects it.
    if (!in || !out || *out <= *in) {
        *error = "--range " + text + " is not IN-OUT with IN before OUT";
        return std::nullopt;
    }
    return std::make_pair(*in, *out);
}

}  // namespace orxrender
