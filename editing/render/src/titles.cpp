/*
 * Keeps one drawn picture per clip id and redraws it through drawText when the size, text or style
 * asked for differs from what was stored with it.
 */
#include "titles.h"

#include "text_painter.h"

namespace orxr {
Status Titles::pictureOf(const orxt::Clip& clip, int width, int height, const QImage** out) {
    Drawn& d = drawn_[clip.id];
    if (d.picture.width() != width || d.picture.height() != height || d.text != clip.text ||
        !(d.style == clip.textStyle)) {
        QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) return Status::failure("out of memory");
        // A new QImage holds uninitialised pixels, so clear it before the text goes on.
        picture.fill(Qt::transparent);
        if (Status s = drawText(picture, clip.text, textStyleOf(clip.textStyle)); !s.ok()) {
            drawn_.erase(clip.id);
            return s;
        }
        d = Drawn{clip.text, clip.textStyle, std::move(picture)};
    }
    *out = &d.picture;
    return Status::success();
}

}  // namespace orxr
