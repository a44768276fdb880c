#pragma once
// Where a picture goes in the project's frame under a clip's transform: the
// part of it kept after the crop, and the rectangle it fills (before the
// rotation about that rectangle's centre), fitted inside the transform's box
// with its aspect kept.
#include <QRectF>

#include "orxt/compositing.h"

namespace orxr {

struct Placement {
    QRectF source;  // in the picture's pixels
    QRectF target;  // in the frame's pixels
    double rotation = 0;
    double opacity = 1;
    bool visible() const { return opacity > 0 && !target.isEmpty(); }
};

Placement placeInFrame(int pictureWidth, int pictureHeight, const orxt::Transform& transform,
                       int frameWidth, int frameHeight);

// Without a rotation, the part of the placement inside the frame: the source
// cut by as much as the target is (nothing when it lies outside).
Placement clippedToFrame(const Placement& placement, int frameWidth, int frameHeight);

}  // namespace orxr
