#pragma once
// The picture of several layers: each drawn over the ones below on a canvas
// of the project's size (premultiplied BGRA, QImage's ARGB32), placed by its
// transform; transitions mix two layers of a track before they go on; the
// canvas comes out in the project's pixel format.
//
// A decoded picture that is opaque and not turned is scaled by swscale
// (bicubic, in the source's colours) straight into the canvas; one that is
// turned or see-through goes through QPainter, as stills do.
#include <QImage>

#include "av_ptr.h"
#include "orxt/compositing.h"
#include "placement.h"
#include "render/media_probe.h"
#include "render/status.h"

namespace orxr {

class Compositor {
public:
    // Where the next pictures are drawn.
    enum class Target { Canvas, Outgoing, Incoming };

    // A black canvas of that size; the colours say how YUV pictures turn into RGB and back.
    Status begin(int width, int height, const VideoInfo& colours);
    // Layers under a transition are drawn into a clear layer of their own,
    // which mix() then puts on the canvas.
    void setTarget(Target target);
    Status drawFrame(const AVFrame* frame, const orxt::Transform& transform);
    // A still placed as `placement` says (its source in the picture's pixels).
    void drawImage(const QImage& picture, const Placement& placement);
    // The outgoing and the incoming layer mixed as the transition is at
    // `progress` (0…1), over the canvas; a wipe's edge goes the way `direction` says.
    void mix(orxt::TransitionKind kind, double progress,
             orxt::WipeDirection direction = orxt::WipeDirection::LeftToRight);
    // The canvas in `format`; valid until the next call.
    Status finish(AVPixelFormat format, const AVFrame** out);

    const QImage& canvas() const { return canvas_; }

private:
    QImage& target();
    void wipe(orxt::WipeDirection direction, double progress);
    // The frame's colours as swscale has them.
    void setColours(SwsContext* context, const AVFrame* frame, bool toRgb) const;

    QImage canvas_;
    QImage outgoing_;
    QImage incoming_;
    QImage scaled_;  // a turned or see-through picture before it is drawn
    // What swscale writes into: it may write a few pixels past a row's end
    // (and so past the last row), which here land in slack of its own.
    QImage scratch_;
    Target target_ = Target::Canvas;
    VideoInfo colours_;
    ff::SwsPtr toRgb_;
    ff::SwsPtr fromRgb_;
    ff::FramePtr out_;
};

}  // namespace orxr
