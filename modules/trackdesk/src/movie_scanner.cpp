#include "movie_scanner.h"

#include <chrono>
#include <future>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "ff/image.h"
#include "ff/movie.h"

namespace trackdesk {
namespace {

// Columns of the sound outline: more than a wide window has pixels across it.
constexpr int kWaveformColumns = 2048;

void audioFacts(const QString& path, MovieFacts& facts) {
    const QByteArray utf8 = path.toUtf8();
    const ff::MovieCtx* movie = ff::getMovieInfo(utf8.constData(), nullptr);
    if (!movie || movie->audioCount_ <= 0) return;
    const int index = movie->audioIndex_[0];
    if (index < 0 || index >= movie->streamCount_ || !movie->streams_[index]) return;
    facts.sampleRate = movie->streams_[index]->sampleRate_;
    facts.channels = movie->streams_[index]->channels_;
}

// The start of the first picture, exactly: the grid of frame steps counts
// from it.
double firstFrameMs(const QString& path) {
    ff::RequireMvImage first;
    first.time_ = ff::Rational{0, 1};
    first.maxWidth_ = 16;  // the time is wanted, not the picture
    first.maxHeight_ = 16;
    ff::Rational start{0, 1};
    const QByteArray utf8 = path.toUtf8();
    if (!ff::getMovieImage(utf8.constData(), first, &start) || start.den <= 0) return 0.0;
    return 1000.0 * static_cast<double>(start.num) / static_cast<double>(start.den);
}

// The scan's decoding (thumbnails of a long-GOP movie take seconds of both
// cores) is background work: it must not hold back the pictures the user asks
// for by hand meanwhile. On Linux a thread has its own nice value, which the
// decoder threads it starts inherit.
void yieldToInteractiveWork() {
#ifdef __linux__
    constexpr int kBackgroundNice = 10;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kBackgroundNice);
#endif
}

}  // namespace

MovieScanner::MovieScanner(QObject* parent) : QObject(parent) {
    qRegisterMetaType<MovieFacts>();
    qRegisterMetaType<Waveform>();
}

MovieScanner::~MovieScanner() { cancel(); }

int MovieScanner::scan(const QString& path, int thumbnails, QSize thumbnailSize) {
    cancel();
    cancelled_ = false;
    thumbnailsReleased_ = false;
    const int tag = ++lastScan_;
    thread_ = std::thread(&MovieScanner::run, this, tag, path, thumbnails, thumbnailSize);
    return tag;
}

void MovieScanner::cancel() {
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void MovieScanner::releaseThumbnails() {
    {
        std::lock_guard<std::mutex> lock(waitMutex_);
        thumbnailsReleased_ = true;
    }
    wake_.notify_all();
}

void MovieScanner::run(int scan, QString path, int thumbnails, QSize size) {
    yieldToInteractiveWork();
    // The first picture's start needs a decode: it runs beside the reading of
    // the movie's information, so that opening a movie does not wait for both.
    std::future<double> firstFrame = std::async(std::launch::async, firstFrameMs, path);
    MovieFacts facts;
    facts.info = orxa::getMovieInfo(path);
    if (facts.readable()) {
        audioFacts(path, facts);
        facts.coding = orxa::getMovieCoding(path);
        if (facts.info.width > 0) facts.firstFrameMs = firstFrame.get();
    } else
        facts.failure = diagnoseOpenFailure(path);
    emit infoReady(scan, facts);
    if (facts.audioOnly()) {
        const Waveform waveform = computeWaveform(path, kWaveformColumns, cancelled_);
        if (!cancelled_ && !waveform.empty()) emit waveformReady(scan, waveform);
        return;
    }
    if (!facts.readable() || facts.info.width <= 0 || thumbnails <= 0) return;
    {
        std::unique_lock<std::mutex> lock(waitMutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(kThumbnailDelayMs),
                       [this] { return thumbnailsReleased_ || cancelled_; });
    }
    for (int i = 0; i < thumbnails && !cancelled_; ++i) {
        // The middle of each of `thumbnails` equal spans of the movie.
        const int timeMs =
            static_cast<int>((2LL * i + 1) * facts.info.durationMs / (2LL * thumbnails));
        const QImage image = orxa::getMovieImage(path, timeMs, size.width(), size.height());
        if (!cancelled_) emit thumbnailReady(scan, i, timeMs, image);
    }
}

}  // namespace trackdesk
