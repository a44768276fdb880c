// encode_cut_bench cut|export SOURCE OUTPUT A-B,C-D,...: the frames of the
// ranges (the picture only) either by the lossless cut or by a full export
// (every frame decoded and encoded with h264-fast), for run.sh to time.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "av_ptr.h"
#include "encode/lossless_cut.h"
#include "encode/movie_writer.h"

using namespace orxa::encode;

namespace {

// Reads text such as "10-20,50-60" into the pairs 10 to 20 and 50 to 60, moving p past one pair
// per turn. Malformed text gives an empty list even when earlier pairs were good, and main treats
// an empty list as a usage error.
std::vector<FrameRange> parseRanges(char const* text) {
    std::vector<FrameRange> ranges;
    for (char const* p = text; *p;) {
        char* end = nullptr;
        FrameRange r;
        r.first = std::strtoll(p, &end, 10);
        if (*end != '-') return {};
        r.end = std::strtoll(end + 1, &end, 10);
        ranges.push_back(r);
        p = *end == ',' ? end + 1 : end;
        // p has already moved on, but end still points at the character after B. That character
        // must be a comma or the end of the text, so "10-20x" is refused here.
        if (*end && *end != ',') return {};
    }
    return ranges;
}

// The first number of a range is in it and the second is not: 10-20 takes frames 10 to 19. A frame
// that lies in two overlapping ranges still counts once.
bool inside(std::vector<FrameRange> const& ranges, int64_t n) {
    for (FrameRange const& r : ranges)
        if (n >= r.first && n < r.end) return true;
    return false;
}

// The ranges (in the order of the source) decoded and written with h264-fast.
Status exportRanges(char const* source, char const* out, std::vector<FrameRange> const& ranges) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, source, nullptr, nullptr) < 0 ||
        avformat_find_stream_info(raw, nullptr) < 0)
        return Status::failure(StatusCode::BadInput, "cannot open the source");
    ff::FormatPtr fmt(raw);
    int const index = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVStream* st = fmt->streams[index];
    AVCodec const* codec = avcodec_find_decoder(st->codecpar->codec_id);
    ff::CodecPtr dec(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(dec.get(), st->codecpar);
    // Zero lets FFmpeg pick the number of decoding threads.
    dec->thread_count = 0;
    if (avcodec_open2(dec.get(), codec, nullptr) < 0)
        return Status::failure(StatusCode::BadInput, "cannot decode the source");
    OutputSpec spec;
    spec.path = out;
    spec.preset = "h264-fast";
    spec.overwrite = true;
    // Size, pixel format and rate come from the source, so the decoded frames go to the writer
    // without conversion here.
    spec.video = VideoSpec{dec->width, dec->height, dec->pix_fmt, st->avg_frame_rate};
    MovieWriter writer;
    Status s = writer.open(spec);
    ff::PacketPtr pkt = ff::makePacket();
    ff::FramePtr frame = ff::makeFrame();
    // shown counts the frames leaving the decoder, kept or not, and written counts the kept ones.
    // Numbering the output by written closes the gaps between ranges: with 10-20,50-60, source
    // frame 50 becomes output picture 10.
    int64_t shown = 0, written = 0;
    auto drain = [&] {
        while (s.ok() && avcodec_receive_frame(dec.get(), frame.get()) == 0) {
            // shown must go up for a skipped frame too, or the later ranges would be matched
            // against the wrong frames.
            if (inside(ranges, shown++)) s = writer.writeVideo(frame.get(), written++);
            av_frame_unref(frame.get());
        }
    };
    while (s.ok() && av_read_frame(fmt.get(), pkt.get()) >= 0) {
        // A packet the decoder refuses is skipped and the run goes on. Draining after each
        // accepted packet makes room in the decoder for the next one.
        if (pkt->stream_index == index && avcodec_send_packet(dec.get(), pkt.get()) >= 0) drain();
        av_packet_unref(pkt.get());
    }
    // The null packet tells the decoder that the input is over. It may still hold frames back for
    // reordering or threading, and without this second drain the last ones would be lost.
    avcodec_send_packet(dec.get(), nullptr);
    drain();
    return s.ok() ? writer.finish() : s;
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count also yields an empty list, so the test below covers both cases and
    // reads argv[1] only once it is known to exist.
    std::vector<FrameRange> const ranges =
        argc == 5 ? parseRanges(argv[4]) : std::vector<FrameRange>{};
    if (ranges.empty() || (strcmp(argv[1], "cut") != 0 && strcmp(argv[1], "export") != 0)) {
        std::fprintf(stderr, "usage: %s cut|export SOURCE OUTPUT A-B,C-D,...\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    Status s;
    if (strcmp(argv[1], "cut") == 0) {
        CutReport report;
        s = losslessCut(CutSpec{argv[2], argv[3], ranges, true}, &report);
        if (s.ok())
            std::printf("copied %lld frames in %d groups, encoded %lld in %d pieces\n",
                        (long long)report.copiedFrames, report.copiedGroups,
                        (long long)report.encodedFrames, report.encodedPieces);
    } else {
        s = exportRanges(argv[2], argv[3], ranges);
    }
    if (!s.ok()) std::fprintf(stderr, "%s: %s\n", statusName(s.code), s.message.c_str());
    return s.ok() ? 0 : 1;
}
