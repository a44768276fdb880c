#include "movie_scanner.h"

#include <chrono>
#include <future>

#include "background_priority.h"

namespace trackdesk {
namespace {

// Columns of the sound outline: more than a wide window has pixels across it.
constexpr int kWaveformColumns = 2048;

// Streams the movie plays without are named only when nothing else stands in
// for them: a second video stream that decodes shows pictures all the same.
void keepWhatIsMissing(MovieFacts& facts) {
    if (facts.info.width > 0) facts.failure.undecodableVideo = StreamCoding();
    if (facts.sampleRate > 0) facts.failure.undecodableAudio = StreamCoding();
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
    std::future<double> firstFrame =
        std::async(std::launch::async, [path] { return orxa::getFirstPictureMs(path); });
    MovieFacts facts;
    facts.info = orxa::getMovieInfo(path);
    // After the probe above this reads what the probe found: no second look at the file.
    facts.failure = diagnoseOpenFailure(path);
    if (facts.readable()) {
        facts.coding = orxa::getMovieCoding(path);
        facts.sampleRate = facts.coding.sampleRate;
        facts.channels = facts.coding.channels;
        if (facts.info.width > 0) facts.firstFrameMs = firstFrame.get();
        keepWhatIsMissing(facts);
    }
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
