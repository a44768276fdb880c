/*
 * Turns a clip's crop, box, rotation and opacity into a source and a target rectangle, and cuts
 * both at the frame's edges on request.
 */
#include "placement.h"

#include <algorithm>

namespace orxr {

Placement placeInFrame(int pictureWidth, int pictureHeight, const orxt::Transform& t,
                       int frameWidth, int frameHeight) {
    Placement p;
    p.rotation = t.rotation;
    p.opacity = std::clamp(t.opacity, 0.0, 1.0);
    const double w = pictureWidth, h = pictureHeight;
    p.source = QRectF(t.cropLeft * w, t.cropTop * h, w * (1 - t.cropLeft - t.cropRight),
                      h * (1 - t.cropTop - t.cropBottom));
    const QRectF box(t.x * frameWidth, t.y * frameHeight, t.width * frameWidth,
                     t.height * frameHeight);
    // Also catches crops that add up to 1 or more, before the divisions below; opacity 0 makes
    // visible() false.
    if (p.source.isEmpty() || box.isEmpty()) return Placement{{}, {}, 0, 0};
    // The smaller ratio lets the whole picture fit: 1920x1080 in a 960x1080 box gives min(0.5, 1)
    // = 0.5, so 960x540 with 270 rows free above and below.
    const double k = std::min(box.width() / p.source.width(), box.height() / p.source.height());
    const QSizeF size(p.source.width() * k, p.source.height() * k);
    p.target = QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                      size.width(), size.height());
    return p;
}

Placement clippedToFrame(const Placement& p, int frameWidth, int frameHeight) {
    const QRectF visible = p.target.intersected(QRectF(0, 0, frameWidth, frameHeight));
    if (visible.isEmpty()) return Placement{{}, {}, 0, 0};
    // Source pixels per target pixel. A source 100 wide on a target from -50 to 150 gives kx 0.5,
    // so the source loses its first 25 pixels.
    const double kx = p.source.width() / p.target.width();
    const double ky = p.source.height() / p.target.height();
    Placement c = p;
    c.target = visible;
    c.source = QRectF(p.source.x() + (visible.x() - p.target.x()) * kx,
                      p.source.y() + (visible.y() - p.target.y()) * ky, visible.width() * kx,
                      visible.height() * ky);
    return c;
}

}  // namespace orxr
