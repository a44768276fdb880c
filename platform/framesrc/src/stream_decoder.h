#pragma once
// One stream of one file, demuxed and decoded: the single send/receive loop
// that the video and audio paths share.

#include <atomic>
#include <cstdint>

#include "av_ptr.h"

namespace ff {

class StreamDecoder {
public:
    // Takes the demuxer; decodes stream `index` of it. Check ok() afterwards.
    StreamDecoder(FormatPtr fmt, int index, std::atomic<bool> const* cancel);

    bool ok() const { return codec_ != nullptr; }
    AVStream* stream() const { return stream_; }
    AVCodecContext* codec() const { return codec_.get(); }
    AVFormatContext* format() const { return fmt_.get(); }

    // The next decoded frame in presentation order into `out`: 0, AVERROR_EOF at
    // the end of the stream, another negative code when decoding cannot go on.
    int next(AVFrame* out);

    // Positions the demuxer at the last keyframe at or before `ts` (stream time
    // base) and empties the decoder. False if the demuxer cannot seek there.
    bool seek(int64_t ts);

    // After a seek: reads packets up to `target` (and a little beyond) and
    // decodes only the last keyframe shown at or before it. *until receives a
    // time before which no later keyframe is shown. 0 on success;
    // AVERROR(EAGAIN) when the packets read hold no such keyframe (the seek
    // landed after it). The decoder is emptied afterwards.
    int decodeKeyframe(int64_t target, AVFrame* out, int64_t* until);

    // Back to the stream's first packet, by whatever means the demuxer offers.
    bool rewind();

    // Frames whose packet time is below a later packet's time that is itself at
    // or before `limit` cannot be the frame displayed at `limit`; when the codec
    // allows it, such frames are not decoded at all if nothing refers to them.
    // INT64_MIN turns this off.
    void skipNonRefBefore(int64_t limit) { skipLimit_ = limit; }
    // Whether non-reference frames skip the loop filter from the next packet
    // on (preview playback of large pictures).
    void skipLoopFilterOfNonRef(bool on) {
        codec_->skip_loop_filter = on ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    }
    bool skipsLoopFilter() const { return codec_->skip_loop_filter != AVDISCARD_DEFAULT; }

    // A second stop flag for the current call only (null: none).
    void setInterrupt(std::atomic<bool> const* flag) { interrupt_ = flag; }
    bool stopped() const {
        return (cancel_ && cancel_->load(std::memory_order_relaxed)) ||
               (interrupt_ && interrupt_->load(std::memory_order_relaxed));
    }

    // The stream has shown an open GOP: a packet after a keyframe that is shown
    // before it. Seeks then start one keyframe earlier, since the frames after
    // an open keyframe may be decoded wrongly (or not at all) without the GOP
    // before it.
    bool openGops() const { return openGops_; }
    // The demuxer's seeks land between keyframes (MPEG-TS): seeks aim a GOP earlier.
    bool landsBetweenKeys() const { return landsBetweenKeys_; }

    // Decode time of the last packet given to the decoder (AV_NOPTS_VALUE before any).
    int64_t lastDts() const { return lastDts_; }
    bool atEnd() const { return eof_ && drained_; }

private:
    int feed();
    void resetState();
    int seekDemuxer(int64_t ts);

    FormatPtr fmt_;
    AVStream* stream_ = nullptr;
    CodecPtr codec_;
    PacketPtr pkt_;
    std::atomic<bool> const* cancel_;
    std::atomic<bool> const* interrupt_ = nullptr;
    int64_t skipLimit_ = INT64_MIN;
    int64_t maxPacketPts_ = INT64_MIN;
    int64_t lastDts_ = AV_NOPTS_VALUE;
    int64_t keyPts_ = AV_NOPTS_VALUE;  // presentation time of the last keyframe packet
    int64_t keyInterval_ = 0;          // the longest distance seen between keyframes
    bool openGops_ = false;
    bool landsBetweenKeys_ = false;
    bool justSought_ = false;
    bool eof_ = false;      // demuxer exhausted, decoder told so
    bool drained_ = false;  // decoder has given out everything
    int errorsInRow_ = 0;
};

}  // namespace ff
