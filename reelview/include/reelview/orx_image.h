#pragma once
// The frame a movie item shows: one QImage over a malloc'ed buffer, plus the
// size the frame had before the decoder reduced it.

#include <QImage>

#include "reelview/export.h"

class RV_EXPORT OrxImage {
public:
    // Takes ownership of image (must not be null).
    explicit OrxImage(QImage* image);
    virtual ~OrxImage();
    OrxImage(const OrxImage&) = delete;
    OrxImage& operator=(const OrxImage&) = delete;

    QImage* image() const { return image_; }
    // Remembers the frame's size before reduction and derives the divider
    // (origin width over image width, rounded to the nearest integer).
    void setOriginSize(int w, int h);
    int originWidth() const { return originWidth_; }
    int originHeight() const { return originHeight_; }
    int divider() const { return divider_; }

private:
    QImage* image_;
    int originWidth_ = -1;
    int originHeight_ = -1;
    int divider_ = 1;
};

namespace orxa {
// QImage cleanup function for frame buffers obtained with malloc; null is ignored.
RV_EXPORT void imgCleanup(void* buffer);
}  // namespace orxa
