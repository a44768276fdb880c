/*
 * Common ground for the tests: one QApplication per process, paths to the media files, waiting
 * with a running event loop, and image comparison. Comparison brings both images to RGBA8888 and
 * sums the colour differences, ignoring alpha; meanDiff scales that sum per channel, while
 * closestFrame uses it to pick the best candidate.
 */
#include "test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace rvtest {

void ensureApp() {
    if (QApplication::instance()) return;
    // QApplication keeps a reference to argc and uses argv for its whole life, so they are static.
    // The application is left to live until the process ends.
    static int argc = 1;
    static char name[] = "reelview_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

namespace {
// Fixtures hold scenes as members, so the application exists before any test.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ensureApp(); }
};
// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// environment.
[[maybe_unused]] ::testing::Environment* const kAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);
}  // namespace

QString media(const char* name) {
    const char* dir = std::getenv("ORX_MEDIA_DIR");
    return QString::fromUtf8(dir ? dir : ".") + "/" + QString::fromUtf8(name);
}

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// deadline. It needs the calling thread's event loop, so call it from the thread whose events
// matter.
bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

namespace {
QImage asRgba(const QImage& image) {
    return image.format() == QImage::Format_RGBA8888
               ? image
               : image.convertToFormat(QImage::Format_RGBA8888);
}

// Sum of absolute R, G, B differences; stops early once above limit.
double diffSum(const QImage& x, const QImage& y, double limit) {
    double sum = 0;
    // The limit is checked between rows, so a sum above it may be partial and means only "worse
    // than limit".
    for (int row = 0; row < x.height() && sum <= limit; ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        int rowSum = 0;
        for (int col = 0; col < x.width(); ++col)
            for (int c = 0; c < 3; ++c)
                rowSum += std::abs(int(p[4 * col + c]) - int(q[4 * col + c]));
        sum += rowSum;
    }
    return sum;
}
}  // namespace

double meanDiff(const QImage& a, const QImage& b) {
    // Images that cannot be compared count as infinitely different, which fails any upper bound a
    // test sets.
    if (a.size() != b.size() || a.isNull()) return std::numeric_limits<double>::max();
    return diffSum(asRgba(a), asRgba(b), std::numeric_limits<double>::max()) /
           (3.0 * a.width() * a.height());
}

int closestFrame(const QImage& image, const std::vector<QImage>& frames) {
    const QImage x = asRgba(image);
    int best = -1;
    double bestSum = std::numeric_limits<double>::max();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].size() != x.size()) continue;
        // The best sum so far is the limit, so a worse candidate is given up early. On a tie the
        // earlier frame stays, and -1 means that no frame had the image's size.
        const double sum = diffSum(x, asRgba(frames[i]), bestSum);
        if (sum < bestSum) {
            bestSum = sum;
            best = int(i);
        }
    }
    return best;
}

}  // namespace rvtest
