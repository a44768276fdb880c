#pragma once
// Frame-accurate access to one video stream.

#include <atomic>
#include <memory>

#include "av_ptr.h"
#include "back_cache.h"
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
    // A short step back from the frame returned last decodes its GOP once and keeps
    // the frames before the target (BackCache); the next steps back come from them.
    // playback: a frame of preview playback, where non-reference frames may
    // skip the loop filter; the next request without it never answers with
    // such a frame (it seeks and decodes again where needed).
    std::shared_ptr<VFrameCtx> frameAt(Rational time, Fit const& fit,
                                       std::atomic<bool> const* stop = nullptr,
                                       bool playback = false);

    // The keyframe at or before `time` (the first keyframe for earlier times): the
    // packets are read up to the time and only the keyframe is decoded. Repeated
    // requests within its GOP decode nothing. The decoder's position is lost:
    // the next exact request seeks.
    std::shared_ptr<VFrameCtx> keyframeAt(Rational time, Fit const& fit,
                                          std::atomic<bool> const* stop = nullptr);

    // Counters for tests and benchmarks.
    struct Stats {
        int seeks = 0;
        int decoded = 0;
        int converted = 0;
        int fromCache = 0;          // answers from the frames kept for steps back
        size_t cacheBytes = 0;      // what those frames hold now
        size_t cachePeakBytes = 0;  // and at most so far
    };
    Stats stats() const;
    // Tests bound the frames kept for steps back more tightly than the default.
    void limitBackCache(size_t bytes) { back_.setBound(bytes); }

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
    void seekAndDecode(int64_t target, bool keepForSteps = false);
    bool isStepBack(int64_t target) const;
    bool findKeyframe(int64_t target);
    void dropPosition();
    bool shouldDecodeForward(int64_t target) const;
    // After playback requests: whether the frame held for the target was
    // surely decoded whole (a reference frame), and the decoder afterwards
    // must seek before decoding on (its pipeline may hold frames without the
    // loop filter).
    bool keepAfterPlayback(int64_t target);
    // False for a frame that a seek made unusable (see afterSeek_).
    bool keepAfterSeek(AVFrame const* f);
    int64_t ptsOf(AVFrame const* f);
    std::shared_ptr<VFrameCtx> output(AVFrame const* frame, int64_t pts, uint64_t serial,
                                      Fit const& fit, RgbaConverter& converter);

    StreamDecoder dec_;
    RgbaConverter converter_;
    // Keyframe pictures come at another size than exact frames while scrubbing:
    // with a converter of their own, neither tier rebuilds its scaler or faults
    // in fresh output buffers when the other one was asked for in between.
    RgbaConverter keyConverter_;
    AVRational tb_{1, 1};
    int64_t startPts_ = 0;     // the movie's time zero in stream ticks
    int64_t streamStart_ = 0;  // the stream's first tick
    int64_t oneSecond_ = 1;    // in ticks
    int64_t frameTicks_ = 1;   // one frame interval (a guess for variable rates)
    Held cur_;                 // the decoder's frame: the last it gave for a target
    Held ahead_;               // the frame after it, already decoded
    bool atStart_ = true;      // the decoder stands before the stream's first frame
    bool afterSeek_ = false;   // the keyframe the seek landed on has not come out yet
    int skippedBeforeKey_ = 0;
    int64_t keyFloor_ = INT64_MIN;  // frames before the seek's keyframe are not shown
    int64_t lastPts_ = AV_NOPTS_VALUE;
    FramePtr scratch_;

    // Frames kept for steps back, filled by a seek that a step back caused.
    BackCache back_;
    bool filling_ = false;
    int64_t fillFrom_ = 0;  // frames from here on fit the cache's bound
    int64_t lastReturned_ = AV_NOPTS_VALUE;

    // The keyframe returned last for a keyframe request, and the time before
    // which it stays the answer (no later keyframe is shown before it).
    Held key_;
    int64_t keyUntil_ = INT64_MIN;

    // The converted form of the frame returned last, for repeated requests of it.
    std::shared_ptr<VFrameCtx> out_;
    Fit outFit_;
    uint64_t outOf_ = 0;
    uint64_t serial_ = 0;

    Stats stats_;
    // Playback requests decoded frames since the last seek (some may lack the
    // loop filter), and the decoder must seek before it decodes on.
    bool mayHoldReduced_ = false;
    bool mustSeek_ = false;
};

}  // namespace ff
