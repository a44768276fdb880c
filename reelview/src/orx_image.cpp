/*
 * Owns the heap image it is given and works out how far that image was reduced from its original
 * width.
 */
#include "reelview/orx_image.h"

#include <cstdlib>

OrxImage::OrxImage(QImage* image) : image_(image) { Q_ASSERT_X(image, "OrxImage", "image"); }

OrxImage::~OrxImage() { delete image_; }

void OrxImage::setOriginSize(int w, int h) {
    originWidth_ = w;
    originHeight_ = h;
    const int shownWidth = image_ ? image_->width() : 0;
    // Rounded to the nearest whole: 1920 over 500 is 3.84, giving 4.
    divider_ = shownWidth > 0 ? static_cast<int>(double(w) / shownWidth + 0.5) : 1;
}

namespace orxa {

void imgCleanup(void* buffer) {
    if (buffer) std::free(buffer);
}

}  // namespace orxa
