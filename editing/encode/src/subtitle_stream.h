#pragma once
// A movie's subtitle stream: cues given up front, each encoded (mov_text in
// MP4, SubRip in Matroska) and written as the pictures reach its start, so
// the muxer interleaves it with them.
#include <cstdint>
#include <string>
#include <vector>

#include "av_ptr.h"
#include "encode/movie_writer.h"
#include "encode/status.h"

namespace orxa::encode {

class Muxer;

// The subtitle codec of the container, or a refusal naming what it takes.
Status subtitleCodecFor(std::string const& path, AVCodecID* codec);

class SubtitleStream {
public:
    // Adds the stream to the muxer (before its header is written).
    Status open(Muxer& muxer, std::string const& path, std::vector<SubtitleEvent> events,
                bool globalHeader);
    // Writes the cues that start before `ms`.
    Status writeUntil(int64_t ms);
    Status writeAll() { return writeUntil(INT64_MAX); }

private:
    Status write(SubtitleEvent const& event);

    ff::CodecPtr codec_;
    AVStream* stream_ = nullptr;
    Muxer* muxer_ = nullptr;
    std::vector<SubtitleEvent> events_;  // in order of their start
    size_t next_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace orxa::encode
