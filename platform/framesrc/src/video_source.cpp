#include "video_source.h"

#include <algorithm>

#include "demux.h"
#include "ticks.h"

namespace ff {

namespace {

bool sameFit(Fit const& a, Fit const& b) {
    return a.divider == b.divider && a.maxWidth == b.maxWidth && a.maxHeight == b.maxHeight;
}

// Ahead of the read position by less than this, decoding on beats a seek even
// when a keyframe lies between (a seek also costs the decoder's start-up).
int64_t const kForwardFrames = 12;

// A decoder that never marks its keyframes gives up being waited for after this
// many frames following a seek.
int const kMaxLeadingFrames = 64;

// A request this far before the frame returned last is a step back: worth
// keeping the frames of the decode for the next steps.
int64_t const kStepBackSeconds = 3;
// The cache's count when no frame is at hand to measure.
int const kDefaultKeptFrames = 64;

// The indexed keyframe at or before `ts`, null when the index has none.
AVIndexEntry const* indexedKeyframe(AVStream* st, int64_t ts) {
    int const idx = av_index_search_timestamp(st, ts, AVSEEK_FLAG_BACKWARD);
    return idx >= 0 ? avformat_index_get_entry(st, idx) : nullptr;
}

}  // namespace

VideoSource::VideoSource(FormatPtr fmt, int index, std::atomic<bool> const* cancel)
    : dec_(std::move(fmt), index, cancel),
      converter_(dec_.ok() ? streamRotation(dec_.stream()) : 0),
      keyConverter_(dec_.ok() ? streamRotation(dec_.stream()) : 0),
      scratch_(makeFrame()) {
    if (!dec_.ok()) return;
    AVStream const* st = dec_.stream();
    tb_ = st->time_base;
    startPts_ = av_rescale_q(movieStart(dec_.format()), AV_TIME_BASE_Q, tb_);
    streamStart_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : startPts_;
    oneSecond_ = std::max<int64_t>(1, av_rescale_q(1, AVRational{1, 1}, tb_));
    frameTicks_ = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0
                      ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(st->avg_frame_rate), tb_))
                      : std::max<int64_t>(1, oneSecond_ / 25);
}

int64_t VideoSource::ptsOf(AVFrame const* f) {
    int64_t pts = f->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = f->pts;
    // No time at all: one frame interval after the previous frame.
    if (pts == AV_NOPTS_VALUE)
        pts = lastPts_ == AV_NOPTS_VALUE ? streamStart_ : lastPts_ + frameTicks_;
    lastPts_ = pts;
    return pts;
}

bool VideoSource::decodeForward(int64_t target) {
    Held candidate = std::move(cur_);
    if (ahead_) {
        if (ahead_.pts > target) {
            cur_ = std::move(candidate);
            return bool(cur_);
        }
        candidate = std::move(ahead_);
    }
    // While filling, every frame that may be kept is decoded.
    dec_.skipNonRefBefore(filling_ ? std::min(target, fillFrom_) : target);
    for (;;) {
        if (!scratch_ && !(scratch_ = makeFrame())) break;
        if (dec_.next(scratch_.get()) < 0) break;
        ++stats_.decoded;
        AVFrame* f = scratch_.get();
        if (!keepAfterSeek(f)) {
            av_frame_unref(f);
            continue;
        }
        int64_t const pts = ptsOf(f);
        Held h{std::move(scratch_), pts, ++serial_};
        if (filling_ && pts >= fillFrom_) back_.append(h.frame.get(), pts, h.serial);
        if (pts <= target) {
            if (candidate) {  // its picture goes back to FFmpeg, the frame is reused
                av_frame_unref(candidate.frame.get());
                scratch_ = std::move(candidate.frame);
            }
            candidate = std::move(h);
            continue;
        }
        ahead_ = std::move(h);
        break;
    }
    dec_.skipNonRefBefore(INT64_MIN);
    if (!candidate && ahead_ && atStart_) candidate = std::move(ahead_);  // before the first frame
    if (candidate) atStart_ = false;
    cur_ = std::move(candidate);
    return bool(cur_) || bool(ahead_);
}

bool VideoSource::keepAfterSeek(AVFrame const* f) {
    if (afterSeek_) {
        // A seek lands on a keyframe, but decoders may first give out damaged
        // frames, or the leading pictures of an open GOP that refer to the GOP
        // before the keyframe: both are skipped up to the keyframe itself.
        bool const key = f->key_frame || f->pict_type == AV_PICTURE_TYPE_I;
        if (f->flags & AV_FRAME_FLAG_CORRUPT) return false;
        if (!key && ++skippedBeforeKey_ <= kMaxLeadingFrames) return false;
        afterSeek_ = false;
        int64_t const pts =
            f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        keyFloor_ = pts != AV_NOPTS_VALUE ? pts : INT64_MIN;
        return true;
    }
    // Leading pictures shown before the keyframe come out after it with some decoders.
    if (keyFloor_ != INT64_MIN) {
        int64_t const pts =
            f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts != AV_NOPTS_VALUE && pts < keyFloor_) return false;
    }
    return true;
}

bool VideoSource::shouldDecodeForward(int64_t target) const {
    AVStream* st = dec_.stream();
    if (atStart_) {
        // From the start only up to its first keyframes: a first request far
        // into the movie (or into a proxy, all keyframes) seeks.
        AVIndexEntry const* key = indexedKeyframe(st, target);
        return !key || key->timestamp <= streamStart_ + kForwardFrames * frameTicks_;
    }
    if (!cur_ || target < cur_.pts) return false;
    if (ahead_ && target < ahead_.pts) return true;
    if (mustSeek_) return false;
    int64_t const readDts = dec_.lastDts();
    int64_t const frame = frameTicks_;
    if (readDts == AV_NOPTS_VALUE) return target - cur_.pts < 2 * oneSecond_;
    if (target - readDts <= kForwardFrames * frame) return true;
    AVIndexEntry const* key = indexedKeyframe(st, target);
    // Without an index, a seek pays off only over a long way.
    if (!key) return target - cur_.pts < 2 * oneSecond_;
    // The keyframe the seek would land on is already behind the read position.
    return key->timestamp <= readDts + kForwardFrames * frame;
}

bool VideoSource::isStepBack(int64_t target) const {
    return lastReturned_ != AV_NOPTS_VALUE && target < lastReturned_ &&
           lastReturned_ - target <= kStepBackSeconds * oneSecond_;
}

void VideoSource::seekAndDecode(int64_t target, bool keepForSteps) {
    if (keepForSteps) {
        AVFrame const* sample = cur_ ? cur_.frame.get() : key_ ? key_.frame.get() : nullptr;
        int const frames = sample ? back_.framesToKeep(sample, target) : kDefaultKeptFrames;
        fillFrom_ = target - int64_t(frames - 1) * frameTicks_;
        // The run holds the frames from the keyframe (or fillFrom_) to the one after the target.
        AVIndexEntry const* key = indexedKeyframe(dec_.stream(), target);
        int64_t const first = key ? std::max(fillFrom_, key->timestamp) : fillFrom_;
        if (sample) back_.prepare(sample, int((target - first) / frameTicks_) + 2);
    }
    struct FillScope {
        bool& flag;
        BackCache& cache;
        ~FillScope() {
            flag = false;
            cache.endFill();
        }
    } fillScope{filling_, back_};
    mustSeek_ = false;
    int64_t seekTs = target;
    int64_t step = oneSecond_;
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool toStart = seekTs <= streamStart_ || attempt == 7;
        ++stats_.seeks;
        if (keepForSteps) back_.clear();  // each attempt decodes a new run
        filling_ = keepForSteps;
        cur_ = Held{};
        ahead_ = Held{};
        lastPts_ = AV_NOPTS_VALUE;
        if (!toStart && !dec_.seek(seekTs)) toStart = true;
        if (toStart) dec_.rewind();
        atStart_ = toStart;
        afterSeek_ = !toStart;
        skippedBeforeKey_ = 0;
        keyFloor_ = INT64_MIN;
        bool const openBefore = dec_.openGops(), betweenBefore = dec_.landsBetweenKeys();
        bool const any = decodeForward(target);
        if (dec_.stopped()) return;
        // This decode found out that the GOPs are open or that seeks land between
        // keyframes: what came out may lack frames. Seek again; the decoder now
        // aims earlier.
        if (!toStart && (openBefore != dec_.openGops() || betweenBefore != dec_.landsBetweenKeys()))
            continue;
        if (cur_ && (toStart || cur_.pts <= target)) return;
        if (toStart) return;  // the stream has no frame at all
        // Landed too late (a keyframe after the target) or on nothing: go further back.
        int64_t const first = any && ahead_ ? ahead_.pts : seekTs;
        seekTs = std::min(seekTs, first) - step;
        step *= 4;
    }
}

bool VideoSource::keepAfterPlayback(int64_t target) {
    bool const held = cur_ && target >= cur_.pts && (!ahead_ || target < ahead_.pts);
    mayHoldReduced_ = false;
    mustSeek_ = true;
    return held && cur_.frame->pict_type != AV_PICTURE_TYPE_B;
}

std::shared_ptr<VFrameCtx> VideoSource::frameAt(Rational time, Fit const& fit,
                                                std::atomic<bool> const* stop, bool playback) {
    if (!dec_.ok() || !time.valid()) return nullptr;
    int64_t const target = floorTicks(time, tb_) + startPts_;
    dec_.skipLoopFilterOfNonRef(playback);
    bool reseek = false;
    if (playback) {
        mayHoldReduced_ = true;
    } else if (mayHoldReduced_) {
        // The first request after playback: the frame held is kept only when
        // it is a reference frame, which always has its loop filter; anything
        // else is decoded again from its keyframe.
        if (keepAfterPlayback(target))
            return output(cur_.frame.get(), cur_.pts, cur_.serial, fit, converter_);
        reseek = true;
    }
    // Inside the run kept for steps back: from memory, the decoder stays where it is.
    if (!atStart_ && (!cur_ || target < cur_.pts)) {
        BackCache::Found kept;
        if (back_.find(target, &kept)) {
            ++stats_.fromCache;
            return output(kept.frame.get(), kept.pts, kept.serial, fit, converter_);
        }
    }
    // Playback keeps no frames for steps back: they may lack the loop filter.
    bool const stepBack = isStepBack(target) && !playback;
    dec_.setInterrupt(stop);
    if (!reseek && shouldDecodeForward(target)) {
        decodeForward(target);
        if (!cur_ && !atStart_ && !dec_.stopped()) seekAndDecode(target);
    } else {
        seekAndDecode(target, stepBack);
    }
    bool const stopped = dec_.stopped();
    dec_.setInterrupt(nullptr);
    if (stopped) {
        // Cut short: the frame held may not be the one asked for, and what comes
        // after it is unknown. The next request starts from a clean position.
        dropPosition();
        return nullptr;
    }
    return cur_ ? output(cur_.frame.get(), cur_.pts, cur_.serial, fit, converter_) : nullptr;
}

void VideoSource::dropPosition() {
    cur_ = Held{};
    ahead_ = Held{};
    atStart_ = false;
    lastPts_ = AV_NOPTS_VALUE;
}

bool VideoSource::findKeyframe(int64_t target) {
    int64_t seekTs = target;
    int64_t step = oneSecond_;
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool toStart = seekTs <= streamStart_ || attempt == 7;
        ++stats_.seeks;
        if (!toStart && !dec_.seek(seekTs)) toStart = true;
        if (toStart) dec_.rewind();
        if (!scratch_ && !(scratch_ = makeFrame())) return false;
        int64_t until = INT64_MIN;
        int const rc = dec_.decodeKeyframe(target, scratch_.get(), &until);
        if (rc == 0) {
            ++stats_.decoded;
            lastPts_ = AV_NOPTS_VALUE;
            int64_t const pts = ptsOf(scratch_.get());
            key_ = Held{std::move(scratch_), pts, ++serial_};
            keyUntil_ = until;
            return true;
        }
        // Stopped, nothing before the time, or a keyframe the decoder withholds
        // (one an edit list hides): no keyframe answer.
        if (dec_.stopped() || toStart || rc != AVERROR(EAGAIN)) return false;
        // Landed after the keyframe: go further back.
        seekTs -= step;
        step *= 4;
    }
    return false;
}

std::shared_ptr<VFrameCtx> VideoSource::keyframeAt(Rational time, Fit const& fit,
                                                   std::atomic<bool> const* stop) {
    if (!dec_.ok() || !time.valid()) return nullptr;
    int64_t const target = floorTicks(time, tb_) + startPts_;
    if (key_ && key_.pts <= target && target < keyUntil_)
        return output(key_.frame.get(), key_.pts, key_.serial, fit, keyConverter_);
    key_ = Held{};
    dec_.setInterrupt(stop);
    bool const found = findKeyframe(target);
    bool const stopped = dec_.stopped();
    dec_.setInterrupt(nullptr);
    dropPosition();  // the packets after the keyframe were read, not decoded
    if (stopped) return nullptr;
    // Nothing marked as a keyframe at or before the time: the exact frame will do.
    if (!found) return frameAt(time, fit, stop);
    return output(key_.frame.get(), key_.pts, key_.serial, fit, keyConverter_);
}

std::shared_ptr<VFrameCtx> VideoSource::output(AVFrame const* frame, int64_t pts, uint64_t serial,
                                               Fit const& fit, RgbaConverter& converter) {
    lastReturned_ = pts;
    if (out_ && outOf_ == serial && sameFit(fit, outFit_)) return out_;
    auto out = converter.convert(frame, fit);
    if (!out) return nullptr;
    ++stats_.converted;
    out->time_ = ticksToSeconds(pts - startPts_, tb_);
    out_ = out;
    outFit_ = fit;
    outOf_ = serial;
    return out;
}

VideoSource::Stats VideoSource::stats() const {
    Stats s = stats_;
    s.cacheBytes = back_.bytes();
    s.cachePeakBytes = back_.peakBytes();
    return s;
}

}  // namespace ff
