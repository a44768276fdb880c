#pragma once
// A row of movie thumbnails, each with its time under it; clicking one asks to
// seek to its time. The
// thumbnails take the strip's height (less when the width cannot hold them
// all) and are spread evenly over its width, so that none is cut off and
// a wide window has no empty end.

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <vector>

class QToolButton;

namespace trackdesk {

class ThumbnailStrip : public QWidget {
    Q_OBJECT
public:
    explicit ThumbnailStrip(QWidget* parent = nullptr);

    // Empties the strip and makes `count` places waiting for their pictures,
    // whose shape (width : height) is that of `pictureSize`. The times of a
    // movie under a minute are written to the tenth of a second.
    void reset(int count, QSize pictureSize, int durationMs = 0);
    void setThumbnail(int index, int timeMs, const QImage& image);
    // Pictures received since the last reset.
    int ready() const { return ready_; }
    // The time written under each place, empty until its picture came.
    QStringList times() const;

signals:
    void seekRequested(int timeMs);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    void placeButtons();

    std::vector<QToolButton*> buttons_;
    QSize pictureSize_;
    bool tenths_ = false;
    int ready_ = 0;
};

}  // namespace trackdesk
