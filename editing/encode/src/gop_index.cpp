/*
 * Builds the index of an H.264 stream by packet and plans a cut with it. indexGops reads the
 * stream once, checks the sorted times against a constant frame rate, then numbers the frames and
 * marks the groups; later lookups are arithmetic on that index and do not touch the file. planCut
 * splits the wanted ranges at group borders into copied and re-encoded pieces.
 */
#include "gop_index.h"

#include <algorithm>
#include <cstdlib>

#include "av_ptr.h"
#include "h264_units.h"

namespace orxa::encode {

namespace {

Status cannot(std::string why) {
    return Status::failure(StatusCode::CannotCutLosslessly, std::move(why));
}

}  // namespace

// One past the last group gives the frame count, so gopFirstFrame(g + 1) is the end of any group
// g.
int64_t GopIndex::gopFirstFrame(size_t g) const {
    return g + 1 < gopStart.size() ? packets[gopStart[g]].frame : frames();
}

int64_t GopIndex::frameOf(int64_t pts) const {
    return av_rescale_q_rnd(pts - firstPts, timeBase, av_inv_q(frameRate),
                            AVRounding(AV_ROUND_NEAR_INF));
}

size_t GopIndex::packetAt(int64_t pts) const {
    int64_t const frame = frameOf(pts);
    if (frame < 0 || frame >= frames()) return SIZE_MAX;
    size_t const k = packetOfFrame[size_t(frame)];
    return packets[k].pts == pts ? k : SIZE_MAX;
}

Status indexGops(AVFormatContext* fmt, int index, int lengthSize, GopIndex* out) {
    ff::PacketPtr pkt = ff::makePacket();
    if (!pkt) return Status::failure(StatusCode::EncodeFailed, "out of memory");
    out->packets.clear();
    while (av_read_frame(fmt, pkt.get()) >= 0) {
        if (pkt->stream_index == index) {
            if (pkt->pts == AV_NOPTS_VALUE) {
                av_packet_unref(pkt.get());
                return cannot("a picture of the source has no time");
            }
            out->packets.push_back(
                {pkt->pts, 0, holdsIdr(pkt->data, size_t(pkt->size), lengthSize)});
        }
        av_packet_unref(pkt.get());
    }
    std::vector<SourcePacket>& p = out->packets;
    if (p.size() < 2) return cannot("the source has fewer than two pictures");
    if (!p[0].idr) return cannot("the source does not start with an IDR picture");
    std::vector<int64_t> times;
    for (SourcePacket const& s : p) times.push_back(s.pts);
    std::sort(times.begin(), times.end());
    out->firstPts = times[0];
    AVStream const* st = fmt->streams[index];
    out->timeBase = st->time_base;
    out->frameRate = st->r_frame_rate.num > 0 ? st->r_frame_rate : st->avg_frame_rate;
    if (out->frameRate.num <= 0 || out->frameRate.den <= 0)
        return cannot("the source has no frame rate");
    // Frame n at n / rate, rounded to the time base (Matroska's milliseconds).
    for (size_t i = 0; i < times.size(); ++i) {
        int64_t const exact = av_rescale_q(int64_t(i), av_inv_q(out->frameRate), out->timeBase);
        // The times are sorted, so i is the display position. One tick of difference is allowed
        // for rounding: frame 2 at 30 per second is expected at 67 ms, and 66 to 68 pass.
        if (std::llabs(times[i] - out->firstPts - exact) > 1 || (i > 0 && times[i] == times[i - 1]))
            return cannot("the source's frames are not all of one length");
    }
    out->gopStart.clear();
    out->reorderDepth = 0;
    out->packetOfFrame.assign(p.size(), 0);
    for (size_t k = 0; k < p.size(); ++k) {
        p[k].frame = out->frameOf(p[k].pts);
        out->packetOfFrame[size_t(p[k].frame)] = k;
        if (p[k].idr) out->gopStart.push_back(k);
        // Packets in decode order showing frames 0, 3, 1, 2 give 0, -2, 1, 1, so the depth is 1.
        out->reorderDepth = std::max<int>(out->reorderDepth, int(int64_t(k) - p[k].frame));
    }
    out->gopStart.push_back(p.size());
    // A group's frames are shown from its IDR's frame up to the next group's.
    for (size_t g = 0; g + 1 < out->gopStart.size(); ++g)
        for (size_t k = out->gopStart[g]; k < out->gopStart[g + 1]; ++k)
            if (p[k].frame < out->gopFirstFrame(g) || p[k].frame >= out->gopFirstFrame(g + 1))
                return cannot("a group of pictures of the source shows frames of another");
    return {};
}

// Groups starting at 0, 50 and 100 of 150 frames and the range [30, 120) give frames 30 to 49
// encoded, the group from 50 copied, and 100 to 119 encoded. Ranges keep their order, and frames
// in two ranges come out twice. The index must be a filled one, with the end entry in gopStart.
std::vector<CutPiece> planCut(GopIndex const& index, std::vector<FrameRange> const& ranges) {
    std::vector<CutPiece> pieces;
    size_t const groups = index.gopStart.size() - 1;
    for (FrameRange const& r : ranges) {
        for (size_t g = 0; g < groups; ++g) {
            int64_t const first = index.gopFirstFrame(g), end = index.gopFirstFrame(g + 1);
            int64_t const from = std::max(first, r.first), to = std::min(end, r.end);
            if (from >= to) continue;
            pieces.push_back({from == first && to == end, g, from, to});
        }
    }
    return pieces;
}

}  // namespace orxa::encode
