#pragma once
// Movie contexts: what probing a file found out about it.

#include <atomic>
#include <cstdint>
#include <string>

#include "ff/export.h"
#include "ff/types.h"

namespace ff {

struct MovieCtx;

enum MediaType : int {
    MediaType_Video = 0,
    MediaType_Audio = 1,
    MediaType_Other = 2  // subtitles, data, attachments: listed but not decodable
};

struct StreamCtx {
    int type_ = MediaType_Other;  // MediaType
    Rational timeBase_{0, 1};
    int64_t duration_ =
        0;           // in timeBase_ units; estimated from the container when the stream has none
    int width_ = 0;  // video: displayed size, i.e. after the rotation metadata is applied
    int height_ = 0;
    Rational frameRate_{0, 1};  // video: average frame rate (0/1 when unknown)

    // Beyond the fields above: where the stream lives.
    int index_ = -1;  // the stream's index in the file
    MovieCtx const* movie_ = nullptr;
    int sampleRate_ = 0;  // audio: as stored in the file
    int channels_ = 0;
    // FFmpeg's short names, static texts: the codec ("h264", "aac") and, for
    // video, the pixel format ("yuv420p"; "" when unknown).
    char const* codec_ = "";
    char const* pixelFormat_ = "";
    // False for an audio or video stream that no decoder of this FFmpeg reads:
    // such a stream is listed with its type but in neither index list.
    bool decodable_ = true;
};

enum { kMaxStreams = 32 };

// Owned by the library and cached by path: a pointer returned by probe/getMovieInfo
// stays valid until the process ends (mem_collection releases what hangs off it,
// never the record itself), so callers may keep it without freeing it.
struct MovieCtx {
    std::string path_;                      // UTF-8
    StreamCtx* streams_[kMaxStreams] = {};  // the first streamCount_ are set
    int streamCount_ = 0;                   // at most 32; further streams of the file are ignored
    int64_t duration_ = 0;                  // microseconds
    int8_t audioIndex_[kMaxStreams] = {};   // indexes into streams_ of the decodable audio streams
    int8_t videoIndex_[kMaxStreams] = {};   // likewise for video streams (cover pictures excluded)
    int audioCount_ = 0;
    int videoCount_ = 0;
};

// Opens the file, reads its stream information and returns its cached context,
// or null when the file is missing, unreadable or holds no audio or video stream
// that can be decoded (checkOpen, ff/open_check.h, says which). A file that
// failed is not read again while it stays unchanged.
// `abort` may be null; when it becomes true during a slow open the open stops
// and null is returned. Thread-safe.
FF_API MovieCtx* getMovieInfo(char const* path, std::atomic<bool>* abort);

// Releases cached demuxers, idle thumbnail decoders and pooled buffers that nobody
// uses, except those of the `keep` most recently used movies (0 releases all that
// are idle), and the frames every open decoder keeps for stepping back. Returns
// how many objects (demuxers, decoders, kept frames) were released. Thread-safe.
FF_API unsigned mem_collection(unsigned keep);

}  // namespace ff
