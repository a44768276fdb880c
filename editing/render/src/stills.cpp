/*
 * Loads still pictures and hands out versions already scaled for drawing. A path must be opened
 * before its size or scaled picture is asked for, since both look it up with at(), which throws
 * for an unknown key. Each picture keeps one scaled copy, reused while the size and the source
 * rectangle stay the same.
 */
#include "stills.h"

#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace orxr {
namespace {

constexpr int kMaxSide = 8192;

}  // namespace

Status Stills::open(const std::string& path) {
    if (stills_.count(path)) return Status::success();
    const QString file = QString::fromStdString(path);
    QImageReader reader(file);
    // Orientation stored in the file is applied on reading, so size() reports the picture as it is
    // seen.
    reader.setAutoTransform(true);
    const bool vector = reader.format() == "svg" || reader.format() == "svgz";
    QImage picture = reader.read();
    if (picture.isNull())
        return Status::failure(path + ": the picture cannot be read (" +
                               reader.errorString().toStdString() + ")");
    stills_[path] =
        Still{picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), vector, {}, {}};
    return Status::success();
}

QSize Stills::size(const std::string& path) const { return stills_.at(path).picture.size(); }

const QImage& Stills::scaledFor(const std::string& path, Placement* p) {
    Still& still = stills_.at(path);
    // Whole turns such as 360 or -720 count as unrotated. For other angles the placement is left
    // as it came.
    if (std::fmod(p->rotation, 360.0) != 0) return still.picture;  // QPainter scales as it turns
    const QSize size(std::clamp(static_cast<int>(std::lround(p->target.width())), 1, kMaxSide),
                     std::clamp(static_cast<int>(std::lround(p->target.height())), 1, kMaxSide));
    if (still.scaled.size() != size || still.scaledFrom != p->source) {
        QImage scaled;
        // For a picture 100 wide whose source is 50 wide from x = 25, drawn 200 wide, kx is 4: the
        // whole is rendered 400 wide and clipped from x = 100.
        if (still.vector) {
            // Drawn at the size that puts the kept part at `size`.
            const double kx = size.width() / p->source.width();
            const double ky = size.height() / p->source.height();
            QImageReader reader(QString::fromStdString(path));
            reader.setScaledSize(QSize(static_cast<int>(std::lround(still.picture.width() * kx)),
                                       static_cast<int>(std::lround(still.picture.height() * ky))));
            reader.setScaledClipRect(QRect(static_cast<int>(std::lround(p->source.x() * kx)),
                                           static_cast<int>(std::lround(p->source.y() * ky)),
                                           size.width(), size.height()));
            scaled = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        // Rasters arrive here with a null image, whose size never matches; a vector whose
        // rendering failed or came out at another size takes the same path.
        if (scaled.size() != size)
            scaled = still.picture.copy(p->source.toAlignedRect())
                         .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        still.scaled = scaled;
        still.scaledFrom = p->source;
    }
    // The placement now covers the whole scaled picture at its rounded size, so it is drawn pixel
    // for pixel and not resampled again.
    p->source = QRectF(QPointF(0, 0), QSizeF(size));
    p->target.setSize(QSizeF(size));
    return still.scaled;
}

}  // namespace orxr
