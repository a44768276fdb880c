#pragma once
// The pictures of one source, read forward: frameAt(t) answers the frame whose
// start is nearest to t (the last one starting before t plus half a frame) by
// decoding on from the last answer; only a step back or a jump of more than a few seconds
// seeks. An export that asks for increasing frames decodes each stretch of the
// source once.
#include <string>

#include "av_ptr.h"
#include "media_file.h"
#include "render/media_probe.h"
#include "render/source_time.h"

namespace orxr {

class VideoReader {
public:
    Status open(const std::string& path);
    const VideoInfo& info() const { return info_; }
    const std::string& path() const { return file_.path(); }
    // Seeks made so far (reading on needs none).
    int64_t seeks() const { return seeks_; }

    // The picture shown at `time`: the source frame nearest to it. The frame is
    // the decoder's own (its pixel format, its buffers) and stays valid until
    // the next call. A time past the file's end by more than a frame is an
    // error: the file is shorter than the project says (or was cut short).
    Status frameAt(SourceTime time, const AVFrame** out);
    // Whether frameAt(time) gets there by decoding on from the last answer,
    // and how many frames on (0: the frame held now); -1 when it would seek.
    int64_t framesToReach(SourceTime time) const;

private:
    Status seekTo(SourceTime time);
    Status decodeNext(bool* got);
    // Whether a frame starting at `pts` (stream time base) is shown at `time` or later.
    bool startsBy(int64_t pts, SourceTime time) const;
    // How far `time` lies after a frame starting at `pts`, in whole frames.
    int64_t framesAfter(int64_t pts, SourceTime time) const;

    MediaFile file_;
    VideoInfo info_;
    ff::FramePtr current_ = ff::makeFrame();
    ff::FramePtr next_ = ff::makeFrame();
    bool haveCurrent_ = false;
    bool haveNext_ = false;
    int64_t currentPts_ = 0;
    int64_t nextPts_ = 0;
    int64_t lastPts_ = AV_NOPTS_VALUE;  // frames without times follow the last one
    int64_t frameTicks_ = 1;            // one frame in the stream's time base
    bool ended_ = false;
    int64_t seeks_ = 0;
};

}  // namespace orxr
