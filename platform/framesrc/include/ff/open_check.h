#pragma once
// Why a file does or does not open as a movie, as the library found out while
// probing it: for the people who pick files, not only for the log.

#include <atomic>
#include <string>
#include <vector>

#include "ff/export.h"

namespace ff {

enum OpenProblem : int {
    OpenProblem_None = 0,     // it opens (some of its streams may still not decode)
    OpenProblem_Missing,      // no such file
    OpenProblem_Unreachable,  // a folder on the way may not be searched (permission)
    OpenProblem_Unreadable,   // the file may not be read (permission)
    OpenProblem_Folder,       // a folder, not a file
    OpenProblem_Empty,        // a file of zero bytes
    OpenProblem_NotRegular,   // a pipe or socket: reading it could wait forever
    OpenProblem_Device,       // a device such as /dev/zero: endless bytes, no movie
    OpenProblem_NoMedia,      // content no demuxer recognises, or no audio or video stream
    OpenProblem_Undecodable,  // audio or video streams, none in a format a decoder reads
    OpenProblem_Damaged,      // a known container that cannot be read
};

// How a stream is coded, for a stream no decoder reads.
struct StreamCoding {
    std::string codec;  // FFmpeg's short name; "none" when the codec is unknown
    std::string tag;    // the container's codec tag: "QQZZ", or "0x7777"; "" when none
    bool empty() const { return codec.empty(); }
};

struct OpenCheck {
    OpenProblem problem = OpenProblem_None;
    std::string container;            // the demuxer's description, when one recognised the file
    std::vector<std::string> codecs;  // the streams' codec names, each once
    // The first video and audio stream that no decoder reads (empty when none):
    // also set when the file opens through its other streams.
    StreamCoding undecodableVideo;
    StreamCoding undecodableAudio;
    std::string cause;  // a technical account for the log (English)
};

// The result of probing the path, as getMovieInfo met it: a file that failed
// is not opened again while it stays as it was, so asking costs nothing after
// a probe. Never blocks on pipes or devices. Thread-safe.
FF_API OpenCheck checkOpen(char const* path, std::atomic<bool>* abort);

// Whether this FFmpeg has the demuxer of that short name ("mov", "matroska").
FF_API bool hasDemuxer(char const* name);

}  // namespace ff
