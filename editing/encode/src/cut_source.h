#pragma once
// The source of a lossless cut: its H.264 stream checked and indexed by
// group of pictures, packets read by their place in decode order, and the
// frames of a group decoded on request.

#include <functional>
#include <string>

#include "av_ptr.h"
#include "encode/status.h"
#include "gop_index.h"
#include "h264_units.h"

namespace orxa::encode {

class CutSource {
public:
    // CannotCutLosslessly (with the reason) for sources a cut by packet would break.
    Status open(std::string const& path);

    AVStream* stream() const { return fmt_->streams[index_]; }
    GopIndex const& gops() const { return gops_; }
    AvcConfig const& config() const { return avc_; }

    // Packet `k` in decode order.
    Status packet(size_t k, AVPacket* out);

    // Frames [first, end) of group `g`, in order, each with its frame number.
    using OnFrame = std::function<Status(AVFrame* frame, int64_t number)>;
    Status decode(size_t g, int64_t first, int64_t end, OnFrame const& onFrame);

private:
    Status readFrom(size_t k, AVPacket* out);

    ff::FormatPtr fmt_;
    int index_ = -1;
    ff::CodecPtr decoder_;
    ff::FramePtr frame_ = ff::makeFrame();
    GopIndex gops_;
    AvcConfig avc_;
    size_t next_ = SIZE_MAX;  // the packet the demuxer reads next, when known
    std::string path_;
};

}  // namespace orxa::encode
