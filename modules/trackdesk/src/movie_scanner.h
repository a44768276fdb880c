#pragma once
// Looks at a movie off the GUI thread: its information first, then a row of
// thumbnails spread over its duration. Results arrive as signals on the
// scanner's thread, tagged with the scan they belong to.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <thread>

namespace trackdesk {

class MovieScanner : public QObject {
    Q_OBJECT
public:
    explicit MovieScanner(QObject* parent = nullptr);
    ~MovieScanner() override;

    // Abandons any earlier scan and starts this one; returns its tag.
    int scan(const QString& path, int thumbnails, QSize thumbnailSize);
    // Stops the running scan and waits for its thread.
    void cancel();

signals:
    // All zero when the file cannot be read as a movie.
    void infoReady(int scan, int width, int height, int durationMs, double fps);
    void thumbnailReady(int scan, int index, int timeMs, const QImage& image);

private:
    void run(int scan, QString path, int thumbnails, QSize size);

    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    int lastScan_ = 0;
};

}  // namespace trackdesk
