#pragma once
// A subtitle style as the export draws it, for the style dialog's preview:
// the text laid out and drawn by the renderer's own text painter on a frame
// of the project's size, then scaled to the size shown.
#include <QImage>
#include <QSize>
#include <QString>

#include "orxt/project.h"

namespace orxr {

// A dark frame of `frame` pixels with the text drawn in `style`, scaled to
// fit `shown`; a null image when no QGuiApplication runs or a size is empty.
QImage subtitlePreview(const orxt::SubtitleStyle& style, const QString& text, QSize frame,
                       QSize shown);

}  // namespace orxr
