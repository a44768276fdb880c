/*
 * Cuts frame ranges out of an H.264 movie, copying whole groups of pictures and encoding again
 * just the partial groups. runCut checks the request, plans the pieces and prepares the encoders
 * before any file is made, then goes through the pieces in output order. Copied and encoded
 * packets pass through one Joiner, which gives them new times, and the sound of each piece is
 * written after its pictures. Both kinds of pictures can share a stream because its avcC record
 * holds the parameter sets of both. losslessCut wraps this and removes the part file after a
 * failure.
 */
#include "encode/lossless_cut.h"

#include <algorithm>
#include <cstring>

#include "cut_sound_thread.h"
#include "cut_source.h"
#include "muxer.h"
#include "part_file.h"
#include "presets.h"
#include "stream_encoder.h"

namespace orxa::encode {

namespace {

// B-frames of the re-encoded pieces; their reorder depth is at most this.
int const kEdgeBFrames = 3;

// Null for a profile without a name here; prepareEdges then refuses the cut, since the edges must
// match the source's profile.
char const* x264Profile(int profile) {
    switch (profile) {
        case FF_PROFILE_H264_BASELINE:
        case FF_PROFILE_H264_CONSTRAINED_BASELINE:
            return "baseline";
        case FF_PROFILE_H264_MAIN:
            return "main";
        case FF_PROFILE_H264_HIGH:
            return "high";
        case FF_PROFILE_H264_HIGH_10:
            return "high10";
        case FF_PROFILE_H264_HIGH_422:
            return "high422";
        case FF_PROFILE_H264_HIGH_444_PREDICTIVE:
            return "high444";
        default:
            return nullptr;
    }
}

// A parameter set id that none of the source's sets uses.
int freeParameterSetId(AvcConfig const& config) {
    // libx264 gives the sps-id setting to its sequence set and its picture set alike, so the id
    // must be free in both lists: with a source using 0 for both, the answer is 1. Ids run from 0
    // to 31 here, and -1 means none is left.
    std::vector<bool> used(32, false);
    for (Bytes const& unit : config.sps)
        if (int id = parameterSetId(unit); id >= 0 && id < 32) used[size_t(id)] = true;
    for (Bytes const& unit : config.pps)
        if (int id = parameterSetId(unit); id >= 0 && id < 32) used[size_t(id)] = true;
    auto it = std::find(used.begin(), used.end(), false);
    return it == used.end() ? -1 : int(it - used.begin());
}

// The encoder of the edge pieces: the source's size, format, profile and level.
struct EdgeSettings {
    AVCodec const* codec = nullptr;
    AVCodecParameters const* source = nullptr;
    AVRational frameTime{1, 25};  // one frame, the encoder's time base
    char const* profile = "high";
    std::string params;
    OptionList options;

    void setUp(AVCodecContext* c) const {
        c->width = source->width;
        c->height = source->height;
        c->pix_fmt = AVPixelFormat(source->format);
        // With one frame as the unit, the pts of frames and packets are plain frame numbers.
        c->time_base = frameTime;
        c->framerate = av_inv_q(frameTime);
        c->sample_aspect_ratio = source->sample_aspect_ratio;
        c->color_range = source->color_range;
        c->colorspace = source->color_space;
        c->color_primaries = source->color_primaries;
        c->color_trc = source->color_trc;
        c->level = source->level;
        c->max_b_frames = strcmp(profile, "baseline") == 0 ? 0 : kEdgeBFrames;
    }
};

Status cannot(std::string const& path, std::string const& why) {
    return Status::failure(StatusCode::CannotCutLosslessly,
                           path + " cannot be cut without encoding it again: " + why);
}

// Joins copied groups and encoded pieces into one stream: frame numbers give the
// presentation times, the decode order the decode times, one frame apart, held
// back by the deepest reordering of either kind so no picture is decoded after
// it is shown.
class Joiner {
public:
    Joiner(Muxer* muxer, AVStream* out, AVRational frameTime, int depth)
        : muxer_(muxer), out_(out), base_(frameTime), depth_(depth) {}

    // Takes packets in decode order with the output frame each one shows. With a depth of 3 the
    // decode times run -3, -2, -1, 0 and on: the packet at place 5, counted from 0, gets 2, which
    // suits any frame from 2 on. The times the packet came with are overwritten.
    Status write(AVPacket* pkt, int64_t frame) {
        pkt->pts = frame;
        pkt->dts = decoded_++ - depth_;
        pkt->duration = 1;
        pkt->stream_index = out_->index;
        pkt->pos = -1;
        // The stream's time base is read at each write because starting the muxer may change it.
        av_packet_rescale_ts(pkt, base_, out_->time_base);
        return muxer_->write(pkt);
    }

private:
    Muxer* muxer_;
    AVStream* out_;
    AVRational base_;  // one frame
    int depth_;
    int64_t decoded_ = 0;
};

// libx264 for the pieces at the edges, its parameter sets added to `config`.
Status prepareEdges(std::string const& path, AVCodecParameters const* source, EdgeSettings* edge,
                    AvcConfig* config) {
    edge->codec = avcodec_find_encoder_by_name("libx264");
    if (!edge->codec)
        return Status::failure(StatusCode::EncoderMissing,
                               "a cut inside a group of pictures needs the libx264 encoder");
    char const* profile = x264Profile(source->profile);
    if (!profile) return cannot(path, "its H.264 profile is not one libx264 writes");
    bool taken = false;
    for (AVPixelFormat const* f = edge->codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        taken = taken || *f == source->format;
    if (!taken) return cannot(path, "libx264 does not take its pixel format");
    edge->profile = profile;
    int const id = freeParameterSetId(*config);
    if (id < 0) return cannot(path, "it uses every parameter set id");
    edge->params = "sps-id=" + std::to_string(id);
    edge->options = {{"profile", profile},
                     {"preset", "superfast"},
                     {"crf", "10"},
                     {"forced-idr", "1"},
                     {"x264-params", edge->params.c_str()}};
    // Its parameter sets go beside the source's in the file's avcC record.
    StreamEncoder probe(
        edge->codec, [edge](AVCodecContext* c) { edge->setUp(c); }, edge->options, true);
    // This encoder gets no frames: it is opened for its extradata. encodePiece opens its own with
    // the same settings, so the pictures there refer to these same sets.
    if (!probe.ok()) return probe.status();
    for (Bytes const& unit :
         annexBUnits(probe.codec()->extradata, size_t(probe.codec()->extradata_size))) {
        if (unit.empty()) continue;
        if ((unit[0] & 0x1f) == 7) config->sps.push_back(unit);
        if ((unit[0] & 0x1f) == 8) config->pps.push_back(unit);
    }
    return {};
}

// Frames [first, end) of a group, decoded and encoded again as one closed group,
// the first frame at `shift` frames from its place.
Status encodePiece(CutSource& source, CutPiece const& piece, int64_t shift,
                   EdgeSettings const& edge, int lengthSize, Joiner& joiner) {
    // A new encoder for each piece means no picture refers to one in another piece.
    StreamEncoder encoder(
        edge.codec, [&](AVCodecContext* c) { edge.setUp(c); }, edge.options, true);
    if (!encoder.ok()) return encoder.status();
    ff::PacketPtr pkt = ff::makePacket();
    encoder.setSink([&](AVPacket* p) -> Status {
        // Annex B from x264 to the source's length-prefixed units, without
        // parameter sets (the avcC record holds them) or access unit delimiters.
        std::vector<Bytes> units = annexBUnits(p->data, size_t(p->size));
        units.erase(std::remove_if(units.begin(), units.end(),
                                   [](Bytes const& u) {
                                       int const type = u.empty() ? 0 : u[0] & 0x1f;
                                       return type == 7 || type == 8 || type == 9;
                                   }),
                    units.end());
        Bytes data;
        if (!pkt || !toLengthPrefixed(units, lengthSize, &data) ||
            av_new_packet(pkt.get(), int(data.size())) < 0)
            return Status::failure(StatusCode::EncodeFailed, "a re-encoded packet");
        std::copy(data.begin(), data.end(), pkt->data);
        // Carries over the keyframe flag, which the muxer needs to mark the places to seek to.
        pkt->flags = p->flags;
        Status w = joiner.write(pkt.get(), p->pts);
        av_packet_unref(pkt.get());
        return w;
    });
    Status s = source.decode(piece.gop, piece.first, piece.end, [&](AVFrame* f, int64_t n) {
        // n is the source's number: a piece from frame 30 that goes first in the output has shift
        // -30, so frame 30 gets 0.
        f->pts = n + shift;
        // The decoded frame still carries its type from the source; clearing it leaves the choice
        // to the encoder, apart from the first, which must open the group.
        f->pict_type = n == piece.first ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        f->key_frame = 0;
        return encoder.send(f);
    });
    // Null makes the encoder give out the pictures it still holds; without it the piece could lose
    // its last frames.
    return s.ok() ? encoder.send(nullptr) : s;
}

// The preset's sound encoder for the cut's container.
Status findSoundEncoder(CutSound const& sound, AVOutputFormat const* container,
                        PresetDef const** preset, Encoders* encoders) {
    if (!sound.frame || sound.format.sampleRate <= 0 || sound.format.channels <= 0)
        return Status::failure(StatusCode::BadInput, "the cut's sound has no rate or channels");
    *preset = findPreset(sound.preset);
    if (!*preset)
        return Status::failure(StatusCode::UnknownPreset,
                               "there is no preset named \"" + sound.preset + "\"");
    return resolveEncoders(**preset, container, sound.format.sampleFormat, encoders);
}

// The cut itself; `*partMade` once the part file may exist.
Status runCut(CutSpec const& spec, CutReport* report, std::atomic<bool> const* cancel,
              bool* partMade) {
    AVOutputFormat const* container = containerFor(spec.path);
    if (!container || strcmp(container->name, "webm") == 0)
        return Status::failure(StatusCode::UnsupportedContainer,
                               spec.path + ": a cut is written as .mp4 or .mkv");
    CutSource source;
    Status s = source.open(spec.source);
    if (!s.ok()) return s;
    GopIndex const& gops = source.gops();
    // Ranges are half open and may come in any order or overlap; each must hold at least one frame
    // and end within the source.
    for (FrameRange const& r : spec.ranges)
        if (r.first < 0 || r.end <= r.first || r.end > gops.frames())
            return Status::failure(StatusCode::BadInput,
                                   "frames " + std::to_string(r.first) + " to " +
                                       std::to_string(r.end) + " are not inside the " +
                                       std::to_string(gops.frames()) + " of " + spec.source);
    std::vector<CutPiece> const pieces = planCut(gops, spec.ranges);
    if (pieces.empty()) return Status::failure(StatusCode::BadInput, "no frames to cut");
    // Whole groups are copied without libx264, so it needs to be present just for a cut that has
    // partial ones.
    bool const encodes =
        std::any_of(pieces.begin(), pieces.end(), [](CutPiece const& p) { return !p.copy; });

    AVStream* in = source.stream();
    AvcConfig config = source.config();
    EdgeSettings edge;
    edge.source = in->codecpar;
    edge.frameTime = av_inv_q(gops.frameRate);
    if (encodes && !(s = prepareEdges(spec.source, in->codecpar, &edge, &config)).ok()) return s;
    PresetDef const* soundPreset = nullptr;
    Encoders soundEncoder;
    if (spec.sound &&
        !(s = findSoundEncoder(*spec.sound, container, &soundPreset, &soundEncoder)).ok())
        return s;
    if (s = checkTarget(spec.path, spec.overwrite); !s.ok()) return s;

    Muxer muxer(cancel, spec.path);
    std::string const part = partPathFor(spec.path);
    if (s = muxer.create(container, part); !s.ok()) return s;
    AVStream* out = muxer.addStream(in->codecpar, edge.frameTime);
    if (!out) return Status::failure(StatusCode::EncodeFailed, "could not add the picture stream");
    // The source's avcC record, with the edges' parameter sets when there are edges.
    Bytes const avcc = writeAvcConfig(config);
    AVCodecParameters* par = out->codecpar;
    // The new stream's extradata gives way to the rebuilt record. The zeroed padding past its end
    // is required by libavcodec's readers and is not counted in extradata_size.
    av_freep(&par->extradata);
    par->extradata_size = 0;
    par->extradata = static_cast<uint8_t*>(av_mallocz(avcc.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata) return Status::failure(StatusCode::EncodeFailed, "out of memory");
    std::copy(avcc.begin(), avcc.end(), par->extradata);
    par->extradata_size = int(avcc.size());
    out->avg_frame_rate = av_inv_q(edge.frameTime);
    // After the muxer, so that it goes first: its thread ends before the file closes.
    CutSoundThread sound(spec.sound ? &*spec.sound : nullptr);
    if (spec.sound && !(s = sound.open(muxer, soundEncoder.audio, *soundPreset)).ok()) return s;
    *partMade = true;
    if (s = muxer.start(); !s.ok()) return s;

    int64_t total = 0;
    for (CutPiece const& piece : pieces) total += piece.end - piece.first;
    sound.start(total, cancel);

    // The depth covers both kinds of packets: a source depth of 1 still gives 3 because of the
    // edges' B-frames, and a source depth of 5 gives 5.
    Joiner joiner(&muxer, out, edge.frameTime, std::max(gops.reorderDepth, kEdgeBFrames));
    ff::PacketPtr pkt = ff::makePacket();
    int64_t outFrame = 0;
    for (CutPiece const& piece : pieces) {
        if (cancel->load()) return Status::failure(StatusCode::Cancelled, "cut cancelled");
        // What to add to a source frame number for its output place: after a first piece of 50
        // frames, a piece from frame 300 has shift -250, so frame 300 becomes 50.
        int64_t const shift = outFrame - piece.first;
        if (piece.copy) {
            for (size_t k = gops.gopStart[piece.gop]; s.ok() && k < gops.gopStart[piece.gop + 1];
                 ++k) {
                s = source.packet(k, pkt.get());
                if (s.ok()) s = joiner.write(pkt.get(), gops.packets[k].frame + shift);
                // Releases the packet's data after a failure too, so it is empty for the next
                // read.
                av_packet_unref(pkt.get());
            }
            report->copiedFrames += piece.end - piece.first;
            report->copiedGroups += 1;
        } else {
            s = encodePiece(source, piece, shift, edge, config.lengthSize, joiner);
            report->encodedFrames += piece.end - piece.first;
            report->encodedPieces += 1;
        }
        if (!s.ok()) return s;
        outFrame += piece.end - piece.first;
        // The sound of those frames follows them, so the muxer holds one piece at most.
        if (s = sound.writeUpTo(muxer, outFrame); !s.ok()) return s;
        if (spec.progress) spec.progress(outFrame, total);
    }
    // The sound encoder's last packets must be in before the muxer ends the file.
    if (s = sound.finish(muxer); !s.ok()) return s;
    if (s = muxer.finish(); !s.ok()) return s;
    // The part is handed over once the muxer has finished it; after a failure losslessCut removes
    // it instead.
    return commitPart(part, spec.path, spec.overwrite);
}

}  // namespace

Status losslessCut(CutSpec const& spec, CutReport* report) {
    // Stands in when the caller gives no cancel flag, so runCut can load it without a null test.
    // The sound thread reads it too, and is joined before runCut returns.
    std::atomic<bool> const never{false};
    CutReport ignored;
    // Stays false for failures before the part file is set up, so that nothing is removed after
    // those.
    bool partMade = false;
    Status s =
        runCut(spec, report ? report : &ignored, spec.cancel ? spec.cancel : &never, &partMade);
    // The muxer has closed the file by now.
    if (!s.ok() && partMade) removePart(partPathFor(spec.path));
    return s;
}

}  // namespace orxa::encode
