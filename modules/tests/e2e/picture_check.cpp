/*
 * Decodes a movie frame, stretches it to the shown picture's size and averages their RGB
 * differences over all pixels.
 */
#include "picture_check.h"

#include <cstdlib>

#include "reelview/movie_info.h"

double differenceFromFrame(const QString& movie, const QImage& shown, int timeMs) {
    QImage frame = orxa::getMovieImage(movie, timeMs, 0, 0);
    // The largest possible mean, so a missing picture can't pass as a close match.
    if (frame.isNull() || shown.isNull()) return 255.0;
    frame = frame.convertToFormat(QImage::Format_RGB32)
                .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Same format and size as `frame`, so one x and y index both.
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                   std::abs(qBlue(p[x]) - qBlue(q[x]));
    }
    // Three channels per pixel: red alone off by 6 everywhere gives 2.0.
    return sum / (3.0 * a.width() * a.height());
}
