#pragma once
// A row of movie thumbnails; clicking one asks to seek to its time.

#include <QImage>
#include <QScrollArea>
#include <vector>

class QHBoxLayout;
class QToolButton;

namespace trackdesk {

class ThumbnailStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit ThumbnailStrip(QWidget* parent = nullptr);

    // Empties the strip and makes `count` places waiting for their pictures.
    void reset(int count, QSize thumbnailSize);
    void setThumbnail(int index, int timeMs, const QImage& image);
    // Pictures received since the last reset.
    int ready() const { return ready_; }

signals:
    void seekRequested(int timeMs);

private:
    QWidget* row_;
    QHBoxLayout* layout_;
    std::vector<QToolButton*> buttons_;
    int ready_ = 0;
};

}  // namespace trackdesk
