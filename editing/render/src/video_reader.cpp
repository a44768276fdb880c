/*
 * Holds two decoded frames: the one that answers the last request and the one after it. A frame is
 * known to be the right answer only once its successor starts too late, so frameAt decodes one
 * step ahead and swaps the pair as time advances. Requests out of reach this way go through
 * seekTo, which refills the current frame. Open has to succeed before the rest is used.
 */
#include "video_reader.h"

#include <algorithm>

namespace orxr {
namespace {

// Asking this many frames ahead of the last answer seeks instead of decoding on.
constexpr int64_t kSeekAheadSeconds = 4;

// Falls back from the average rate to r_frame_rate and then to 25, because later divisions need
// both parts positive.
orxt::Rate streamRate(const AVStream* stream) {
    AVRational r = stream->avg_frame_rate;
    if (r.num <= 0 || r.den <= 0) r = stream->r_frame_rate;
    if (r.num <= 0 || r.den <= 0) return orxt::Rate{25, 1};
    return orxt::Rate{r.num, r.den};
}

}  // namespace

// For example, value 96000 at rate 48000/1 is 2 s, which at 25/1 gives frame 50. The 128-bit
// products keep large sample counts from overflowing.
int64_t nearestFrame(SourceTime time, orxt::Rate fps) {
    // value / rate seconds × fps frames a second.
    return orxt::divideRounded(static_cast<__int128>(time.value) * time.rate.den * fps.num,
                               static_cast<__int128>(time.rate.num) * fps.den);
}

Status VideoReader::open(const std::string& path) {
    Status s = file_.open(path, AVMEDIA_TYPE_VIDEO, 0);
    if (!s.ok()) return s;
    const AVCodecParameters* par = file_.stream()->codecpar;
    info_.width = par->width;
    info_.height = par->height;
    info_.frameRate = streamRate(file_.stream());
    info_.pixelFormat = file_.codec()->pix_fmt;
    info_.colorRange = par->color_range;
    info_.colorSpace = par->color_space;
    info_.colorPrimaries = par->color_primaries;
    info_.colorTransfer = par->color_trc;
    const AVRational tb = file_.stream()->time_base;
    // With a 1/12800 time base at 25/1 this is 512 ticks; the minimum of 1 keeps guessed times
    // moving forward.
    frameTicks_ =
        std::max<int64_t>(1, av_rescale(1, static_cast<int64_t>(tb.den) * info_.frameRate.den,
                                        static_cast<int64_t>(tb.num) * info_.frameRate.num));
    if (info_.width <= 0 || info_.height <= 0 || info_.pixelFormat == AV_PIX_FMT_NONE) {
        return Status::failure(file_.fail("its picture has no size or format"));
    }
    return Status::success();
}

bool VideoReader::startsBy(int64_t pts, SourceTime t) const {
    // (pts - origin) × tb ≤ t + 1 / (2 fps), in integers.
    const AVRational tb = file_.stream()->time_base;
    const orxt::Rate fps = info_.frameRate;
    // Both sides are multiplied by the positive denominators, so no rounding enters. At 25/1, a
    // frame at 0.08 s already counts for time 0.06 s, since the tie 0.08 ≤ 0.06 + 0.02 is
    // included.
    const __int128 lhs =
        static_cast<__int128>(pts - file_.origin()) * tb.num * 2 * t.rate.num * fps.num;
    const __int128 rhs = (static_cast<__int128>(2) * t.value * t.rate.den * fps.num +
                          static_cast<__int128>(t.rate.num) * fps.den) *
                         tb.den;
    return lhs <= rhs;
}

int64_t VideoReader::framesAfter(int64_t pts, SourceTime t) const {
    const int64_t frame = nearestFrame(t, info_.frameRate);
    const AVRational tb = file_.stream()->time_base;
    const orxt::Rate fps = info_.frameRate;
    // Rounded to a frame number before subtracting, so a timestamp slightly off the frame grid
    // does not count as a frame of difference.
    const int64_t at =
        orxt::divideRounded(static_cast<__int128>(pts - file_.origin()) * tb.num * fps.num,
                            static_cast<__int128>(tb.den) * fps.den);
    return frame - at;
}

// Fills next_ and leaves current_ alone; the end of the stream is a success with *got false,
// remembered in ended_.
Status VideoReader::decodeNext(bool* got) {
    Status s = file_.next(next_.get(), got);
    if (!s.ok() || !*got) {
        if (s.ok()) ended_ = true;
        return s;
    }
    int64_t pts = next_->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = lastPts_ == AV_NOPTS_VALUE ? file_.origin() : lastPts_ + frameTicks_;
    nextPts_ = lastPts_ = pts;
    haveNext_ = true;
    return Status::success();
}

Status VideoReader::seekTo(SourceTime t) {
    const AVRational tb = file_.stream()->time_base;
    const orxt::Rate fps = info_.frameRate;
    const int64_t index = std::max<int64_t>(0, nearestFrame(t, fps));
    // Demuxers may land after the key frame asked for: each try aims further back.
    for (int64_t back = 0; back <= 8; back = back == 0 ? 1 : back * 2) {
        // back counts seconds (0, 1, 2, 4, 8). For frame 100 at 25/1 the targets are 100, 75, 50
        // and 0, where the search stops since nothing lies earlier.
        const int64_t target = std::max<int64_t>(0, index - back * fps.num / fps.den);
        const int64_t pts =
            file_.origin() + av_rescale(target, static_cast<int64_t>(tb.den) * fps.den,
                                        static_cast<int64_t>(tb.num) * fps.num);
        Status s = file_.seek(pts);
        if (!s.ok()) return s;
        ++seeks_;
        // The end mark, the held frames and the last timestamp all belong to the old position and
        // would mislead the decoding that follows.
        ended_ = false;
        haveCurrent_ = haveNext_ = false;
        lastPts_ = AV_NOPTS_VALUE;
        bool got = false;
        s = decodeNext(&got);
        if (!s.ok()) return s;
        if (!got) return Status::failure(file_.fail("no picture could be decoded"));
        std::swap(current_, next_);
        currentPts_ = nextPts_;
        haveCurrent_ = true;
        haveNext_ = false;
        if (startsBy(currentPts_, t) || target == 0) return Status::success();
    }
    return Status::success();
}

int64_t VideoReader::framesToReach(SourceTime time) const {
    const int64_t seekAhead = kSeekAheadSeconds * info_.frameRate.num / info_.frameRate.den;
    if (!haveCurrent_ || !startsBy(currentPts_, time)) return -1;
    const int64_t ahead = framesAfter(currentPts_, time);
    // At 25/1 the limit is 100 frames: 100 ahead decodes on, 101 seeks.
    return ahead > seekAhead ? -1 : std::max<int64_t>(0, ahead);
}

Status VideoReader::frameAt(SourceTime time, const AVFrame** out) {
    // A source removed or cut short during an export ends it with that reason,
    // rather than at whichever read happens to fail (a stat: about a microsecond).
    if (auto change = file_.changeSinceOpen()) return Status::failure(file_.fail(*change));
    if (framesToReach(time) < 0) {
        Status s = seekTo(time);
        if (!s.ok()) return s;
    }
    for (;;) {
        if (!haveNext_ && !ended_) {
            bool got = false;
            Status s = decodeNext(&got);
            if (!s.ok()) return s;
        }
        if (!haveNext_ || !startsBy(nextPts_, time)) break;
        std::swap(current_, next_);
        currentPts_ = nextPts_;
        haveNext_ = false;
    }
    // If the last frame is number 74, a time at frame 75 still gets it, and one at frame 76 fails.
    if (ended_ && !haveNext_ && framesAfter(currentPts_, time) > 1) {
        return Status::failure(file_.fail(
            "ends at " +
            std::to_string(av_q2d(file_.stream()->time_base) *
                           static_cast<double>(currentPts_ - file_.origin())) +
            " s, before the frame the project shows at " +
            std::to_string(static_cast<double>(time.value) * time.rate.den / time.rate.num) +
            " s (the file is shorter or was cut short)"));
    }
    *out = current_.get();
    return Status::success();
}

Status probeVideo(const std::string& path, VideoInfo* info) {
    VideoReader reader;
    Status s = reader.open(path);
    if (!s.ok()) return s;
    *info = reader.info();
    MediaFile sound;
    // Set after the copy above, which would overwrite it; a failed sound open means no sound, not
    // a failed probe.
    info->hasSound = sound.open(path, AVMEDIA_TYPE_AUDIO, 1).ok();
    return Status::success();
}

}  // namespace orxr
