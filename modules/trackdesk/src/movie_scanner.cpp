#include "movie_scanner.h"

#include "reelview/movie_info.h"

namespace trackdesk {

MovieScanner::MovieScanner(QObject* parent) : QObject(parent) {}

MovieScanner::~MovieScanner() { cancel(); }

int MovieScanner::scan(const QString& path, int thumbnails, QSize thumbnailSize) {
    cancel();
    cancelled_ = false;
    const int tag = ++lastScan_;
    thread_ = std::thread(&MovieScanner::run, this, tag, path, thumbnails, thumbnailSize);
    return tag;
}

void MovieScanner::cancel() {
    cancelled_ = true;
    if (thread_.joinable()) thread_.join();
}

void MovieScanner::run(int scan, QString path, int thumbnails, QSize size) {
    const orxa::MovieInfo info = orxa::getMovieInfo(path);
    emit infoReady(scan, info.width, info.height, info.durationMs, info.fps);
    if (info.durationMs <= 0 || info.width <= 0 || thumbnails <= 0) return;
    for (int i = 0; i < thumbnails && !cancelled_; ++i) {
        // The middle of each of `thumbnails` equal spans of the movie.
        const int timeMs = static_cast<int>((2LL * i + 1) * info.durationMs / (2LL * thumbnails));
        const QImage image = orxa::getMovieImage(path, timeMs, size.width(), size.height());
        if (!cancelled_) emit thumbnailReady(scan, i, timeMs, image);
    }
}

}  // namespace trackdesk
