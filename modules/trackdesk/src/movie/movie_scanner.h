#pragma once
// Looks at a movie off the GUI thread: its information first (or why it cannot
// be opened), then a row of thumbnails spread over its duration, or for a file
// without pictures the outline of its sound. Results arrive as signals on the
// scanner's thread, tagged with the scan they belong to.

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "open_failure.h"
#include "reelview/movie_info.h"
#include "waveform.h"

namespace trackdesk {

struct MovieFacts {
    orxa::MovieInfo info;  // all zero when the file cannot be read as a movie
    int sampleRate = 0;    // the first audio stream's, 0 without audio
    int channels = 0;
    orxa::MovieCoding coding;  // codec names of the first video and audio streams
    // Why, when info is all zero; else the streams it plays without (failure.kind None).
    OpenFailure failure;
    // When the first picture starts, in ms after the movie's start (exact,
    // not rounded); 0 without pictures.
    double firstFrameMs = 0.0;
    bool readable() const { return info.durationMs > 0; }
    bool audioOnly() const { return readable() && info.width <= 0 && sampleRate > 0; }
};

class MovieScanner : public QObject {
    Q_OBJECT
public:
    explicit MovieScanner(QObject* parent = nullptr);
    ~MovieScanner() override;

    // Abandons any earlier scan and starts this one; returns its tag.
    int scan(const QString& path, int thumbnails, QSize thumbnailSize);
    // Stops the running scan and waits for its thread.
    void cancel();
    // The thumbnails wait for this (or kThumbnailDelayMs) so that they do not
    // compete with the decoding of the first picture.
    void releaseThumbnails();
    static constexpr int kThumbnailDelayMs = 1500;

signals:
    void infoReady(int scan, const trackdesk::MovieFacts& facts);
    void thumbnailReady(int scan, int index, int timeMs, const QImage& image);
    void waveformReady(int scan, const trackdesk::Waveform& waveform);

private:
    void run(int scan, QString path, int thumbnails, QSize size);

    // Lets a scan stop as soon as it is cancelled or wait for its thumbnails'
    // turn; guards thumbnailsReleased_.
    std::mutex waitMutex_;
    std::condition_variable wake_;
    bool thumbnailsReleased_ = false;
    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    int lastScan_ = 0;
};

}  // namespace trackdesk

Q_DECLARE_METATYPE(trackdesk::MovieFacts)
