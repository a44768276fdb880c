#pragma once
// Still pictures (PNG with its alpha, JPEG, SVG…) read once and scaled to the
// size they are drawn at: a raster by area averaging, an SVG drawn afresh at
// that size, so it stays sharp at any scale.
#include <QImage>
#include <map>
#include <string>

#include "placement.h"
#include "render/status.h"

namespace orxr {

class Stills {
public:
    // Reads the file; one that is no picture Qt can read fails, naming it.
    Status open(const std::string& path);
    QSize size(const std::string& path) const;
    // The picture to draw for `placement` (made for the picture's own size);
    // the placement becomes the one to draw it by.
    const QImage& scaledFor(const std::string& path, Placement* placement);

private:
    struct Still {
        QImage picture;  // premultiplied ARGB32
        bool vector = false;
        QImage scaled;
        QRectF scaledFrom;
    };
    std::map<std::string, Still> stills_;
};

}  // namespace orxr
