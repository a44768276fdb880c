#pragma once
// Compares a picture of the preview with a movie's frame decoded on its own.

#include <QImage>
#include <QString>

// Mean absolute difference per channel (0…255) between `shown` and the frame
// of `movie` at timeMs, scaled to the same size; 255 when either is missing.
double differenceFromFrame(const QString& movie, const QImage& shown, int timeMs);
