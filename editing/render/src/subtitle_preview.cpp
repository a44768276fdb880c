/*
 * Renders a sample of subtitle text over a gradient at full frame size, then shrinks the whole
 * picture to fit the space offered. A null image is returned for an empty size or when drawing
 * fails.
 */
#include "render/subtitle_preview.h"

#include <QPainter>

#include "text_painter.h"

namespace orxr {

QImage subtitlePreview(const orxt::SubtitleStyle& style, const QString& text, QSize frame,
                       QSize shown) {
    if (frame.isEmpty() || shown.isEmpty()) return {};
    QImage picture(frame, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return {};
    // A grey ramp, so that see-through colours and the outline show.
    {
        QPainter painter(&picture);
        QLinearGradient ramp(0, 0, frame.width(), frame.height());
        ramp.setColorAt(0, QColor(30, 40, 60));
        ramp.setColorAt(1, QColor(150, 150, 150));
        painter.fillRect(picture.rect(), ramp);
    }
    if (!drawText(picture, text, textStyleOf(style)).ok()) return {};
    // The aspect is kept, so the result may be smaller than `shown`: 1920×1080 into 400×400 gives
    // 400×225.
    return picture.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace orxr
