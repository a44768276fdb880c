#pragma once
// Frame-accurate access to one video stream.

#include <atomic>
#include <memory>

#include "av_ptr.h"
#include "ff/frames.h"
#include "rgba_converter.h"
#include "stream_decoder.h"

namespace ff {

class VideoSource {
public:
    VideoSource(FormatPtr fmt, int index, std::atomic<bool> const* cancel);
    bool ok() const { return dec_.ok(); }

    // The frame displayed at `time` (seconds from the movie's start): the last one
    // whose start is at or before it; the first frame for earlier times, the last
    // one for times past the end. Null when the stream yields no frame at all.
    // `stop` (may be null) abandons the request when it becomes true: null then.
    std::shared_ptr<VFrameCtx> frameAt(Rational time, Fit const& fit,
                                       std::atomic<bool> const* stop = nullptr);

    // Counters for tests and benchmarks.
    struct Stats {
        int seeks = 0;
        int decoded = 0;
        int converted = 0;
    };
    Stats const& stats() const { return stats_; }

private:
    struct Held {
        FramePtr frame;
        int64_t pts = 0;
        uint64_t serial = 0;  // tells frames apart even when FFmpeg reuses an address
        explicit operator bool() const { return frame != nullptr; }
    };

    // Decodes on from the current position until the frame after `target` shows up.
    // Returns false when nothing at all came out.
    bool decodeForward(int64_t target);
    void seekAndDecode(int64_t target);
    bool shouldDecodeForward(int64_t target) const;
    // False for a frame that a seek made unusable (see afterSeek_).
    bool keepAfterSeek(AVFrame const* f);
    int64_t ptsOf(AVFrame const* f);
    std::shared_ptr<VFrameCtx> output(Fit const& fit);

    StreamDecoder dec_;
    RgbaConverter converter_;
    AVRational tb_{1, 1};
    int64_t startPts_ = 0;     // the movie's time zero in stream ticks
    int64_t streamStart_ = 0;  // the stream's first tick
    int64_t oneSecond_ = 1;    // in ticks
    int64_t frameTicks_ = 1;   // one frame interval (a guess for variable rates)
    Held cur_;                 // the frame returned last
    Held ahead_;               // the frame after it, already decoded
    bool atStart_ = true;      // the decoder stands before the stream's first frame
    bool afterSeek_ = false;   // the keyframe the seek landed on has not come out yet
    int skippedBeforeKey_ = 0;
    int64_t keyFloor_ = INT64_MIN;  // frames before the seek's keyframe are not shown
    int64_t lastPts_ = AV_NOPTS_VALUE;
    FramePtr scratch_;

    // The converted form of cur_, kept for repeated requests of the same frame.
    std::shared_ptr<VFrameCtx> out_;
    Fit outFit_;
    uint64_t outOf_ = 0;
    uint64_t serial_ = 0;

    Stats stats_;
};

}  // namespace ff
