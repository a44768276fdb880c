#pragma once
// The pictures of text clips: each clip's text drawn once (with text_painter)
// onto a clear picture of the frame's size, centred, and kept until its text
// or style changes; the clip's transform then places that picture as it
// places any other.
#include <QImage>
#include <map>

#include "orxt/project.h"
#include "render/status.h"

namespace orxr {

class Titles {
public:
    // The picture of the clip's text for a frame of that size; valid until
    // the next call. Fails when text cannot be drawn (no QGuiApplication).
    Status pictureOf(const orxt::Clip& clip, int width, int height, const QImage** out);

private:
    struct Drawn {
        QString text;
        orxt::TextStyle style;
        QImage picture;
    };
    std::map<orxt::ClipId, Drawn> drawn_;
};

}  // namespace orxr
