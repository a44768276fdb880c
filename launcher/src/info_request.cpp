/*
 * Compares the first argument with three fixed spellings and prints the matching answer, using
 * only constants and C stdio so that it works before Qt or the host is up. The usage printer is
 * shared: help goes to the caller's stream, and start-up sends the same text to stderr after an
 * unknown option.
 */
#include "info_request.h"

#include <cstring>

#include "app_identity.h"

namespace orx {
namespace {

constexpr char kUsage[] =
    "Usage: OrxAVEdit [movie]\n"
    "Opens the movie (any file FFmpeg can play: mp4, mkv, mov, webm, ts, mp3, wav, ...;\n"
    "a path or a file:// URL) in the editor's preview, or an empty editor without one.\n"
    "Only the first file given opens. After \"--\" every argument is a file name.\n"
    "\n"
    "  --install      tidy the application folder after an installation, then exit\n"
    "  --uninstall    delete the thumbnail cache and the settings, then exit\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Environment:\n"
    "  ORX_CONFIG_DIR      settings folder (default $XDG_CONFIG_HOME/OrxAVEdit)\n"
    "  ORX_LOG_DIR         log folder (default $XDG_STATE_HOME/OrxAVEdit)\n"
    "  ORX_LOG_LEVEL       1 failures, 2 warnings (default), 4/5 details, 9 everything\n"
    "  ORX_WAVEOUT_DEVICE  ALSA PCM for the sound (default: the first sound card);\n"
    "                      virtual: the test device, set by ORX_WAVEOUT_SPEED (1: real\n"
    "                      time), ORX_WAVEOUT_LATENCY_MS and ORX_WAVEOUT_RECORD=<file>\n"
    "  ORX_DEBUG_BUILD     1: the host reports a debug build\n"
    "  ORX_COMMAND_STDIN   1: read host commands from standard input, one per line\n";

}  // namespace

// fputs takes the text literally, so a percent sign added to it would need no escaping.
void printUsage(std::FILE* out) { std::fputs(kUsage, out); }

std::optional<int> answerInfoRequest(int argc, char** argv, std::FILE* out) {
    if (argc < 2 || !argv[1]) return std::nullopt;
    const char* arg = argv[1];
    // The match is exact and looks at this argument alone: "--Help", or "--help" in second place,
    // gives nullopt and the start-up sequence goes on.
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        printUsage(out);
    } else if (std::strcmp(arg, "--version") == 0) {
        std::fprintf(out, "%s %s (%s)\n", identity::kAppId, identity::kVersion,
                     identity::kBuildDate);
    } else {
        return std::nullopt;
    }
    std::fflush(out);
    return 0;
}

}  // namespace orx
