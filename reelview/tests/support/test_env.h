#pragma once
// Shared pieces of the reelview tests: the application object, the test
// movies, and image comparison.

#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

namespace rvtest {

// The one QApplication of the test process (offscreen platform).
void ensureApp();
// A generated test movie from $ORX_MEDIA_DIR.
QString media(const char* name);
// Runs the event loop until done() or the deadline; returns done().
bool processEventsUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Mean absolute difference of the R, G and B bytes of two images of one size
// (any formats); a large number when the sizes differ.
double meanDiff(const QImage& a, const QImage& b);
// Index of the image in frames that is closest to image.
int closestFrame(const QImage& image, const std::vector<QImage>& frames);

}  // namespace rvtest
