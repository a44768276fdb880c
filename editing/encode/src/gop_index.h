#pragma once
// The pictures of an H.264 stream by packet: decode order, the frame each
// packet shows, and the groups of pictures that start at an IDR picture (each
// closed: its pictures are shown from its first frame up to the next group's).
// A cut copies whole groups and re-encodes the pieces of groups at its edges.

#include <cstdint>
#include <vector>

#include "encode/lossless_cut.h"
#include "encode/status.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace orxa::encode {

struct SourcePacket {
    int64_t pts = 0;
    int64_t frame = 0;  // the frame it shows, counted in presentation order
    bool idr = false;
};

struct GopIndex {
    std::vector<SourcePacket> packets;  // decode order
    std::vector<size_t> gopStart;       // first packet of each group; one more: the end
    std::vector<size_t> packetOfFrame;  // decode order place of each frame's packet
    int64_t firstPts = 0;
    AVRational timeBase{1, 1};   // the stream's
    AVRational frameRate{0, 1};  // constant: frame n is shown n / rate after the first
    int reorderDepth = 0;        // most packets a frame is decoded after its place
    int64_t frames() const { return int64_t(packets.size()); }
    // The first frame of group `g` (its IDR's).
    int64_t gopFirstFrame(size_t g) const;
    // The frame shown at that pts (times rounded to the time base count as exact).
    int64_t frameOf(int64_t pts) const;
    // The decode order place of the packet with that pts; SIZE_MAX for none.
    size_t packetAt(int64_t pts) const;
};

// Reads every packet of stream `index`; CannotCutLosslessly when the stream's
// frames are not at one rate, no IDR comes first, or groups show frames outside them.
Status indexGops(AVFormatContext* fmt, int index, int lengthSize, GopIndex* out);

// A stretch of the output: a whole group copied, or frames [first, end) of one
// group decoded and encoded again.
struct CutPiece {
    bool copy = false;
    size_t gop = 0;
    int64_t first = 0, end = 0;
};
std::vector<CutPiece> planCut(GopIndex const& index, std::vector<FrameRange> const& ranges);

}  // namespace orxa::encode
