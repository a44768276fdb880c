#pragma once
// The reference decoder: one stream of a file decoded with FFmpeg alone,
// nothing of framesrc, so that tests and benchmarks have an independent
// answer to check the library against. Times count from the container's
// start (AVFormatContext::start_time), the origin framesrc uses.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "av_ptr.h"
#include "ff/types.h"

namespace ffref {

class Stream {
public:
    // The best stream of that type; `threads` decoder threads (video only).
    Stream(std::string const& path, AVMediaType type, int threads = 1);
    bool ok() const { return ctx_ != nullptr; }

    AVStream* stream() const { return fmt_->streams[index_]; }
    AVCodecContext* codec() const { return ctx_.get(); }
    AVFormatContext* format() const { return fmt_.get(); }

    // A frame and its start. Return false to stop decoding.
    using OnFrame = std::function<bool(AVFrame* frame, ff::Rational start)>;

    // Decodes every frame from the start of the file, in presentation order.
    void decodeAll(OnFrame const& onFrame);
    // Seeks to the key frame at or before `seconds` and decodes from there on.
    void decodeFrom(double seconds, OnFrame const& onFrame);
    // The frame shown at `seconds`: the last one that starts at or before it,
    // decoded forward from the key frame before. Null when there is none;
    // valid until the next call.
    AVFrame const* frameAt(double seconds);

    // A stream time as seconds from the container's start.
    ff::Rational secondsOf(int64_t pts) const;
    int64_t ptsOf(double seconds) const;

private:
    void decode(OnFrame const& onFrame);

    ff::FormatPtr fmt_;
    ff::CodecPtr ctx_;
    ff::PacketPtr pkt_ = ff::makePacket();
    ff::FramePtr frame_ = ff::makeFrame();
    ff::FramePtr shown_ = ff::makeFrame();
    bool read_ = false;
    int index_ = -1;
    int64_t origin_ = 0;    // the container's start in the stream's time base
    int64_t interval_ = 1;  // a frame without a time follows the last by this
};

// The start of every frame of the file's first video stream, in presentation
// order, as a straight decode from the start gives them.
std::vector<ff::Rational> frameTimes(std::string const& path);

}  // namespace ffref
