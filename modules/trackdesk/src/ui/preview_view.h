#pragma once
// The preview area: a graphics view whose scene holds one movie item, fitted
// (aspect kept, centred) to the view and fitted again whenever the view resizes.

#include <QGraphicsView>
#include <functional>

#include "wheel_notches.h"

namespace orxa {
class PlayerItem2;
}

namespace trackdesk {

class PreviewView : public QGraphicsView {
    Q_OBJECT
public:
    explicit PreviewView(QWidget* parent = nullptr);

    // Shows the item (owned by the caller; null removes it) and fits it.
    void setItem(orxa::PlayerItem2* item);
    void fitItem();
    // Where the item's picture lies in the viewport.
    QRect itemRectInViewport() const;
    // Smooth scaling looks best on a still picture; during playback the
    // cheaper scaling keeps the GUI thread's share of each frame small.
    void setSmooth(bool smooth);
    // Runs after every repaint of the viewport.
    void setOnPainted(std::function<void()> onPainted) { onPainted_ = std::move(onPainted); }
    // Average time of a viewport repaint, in microseconds, since the last reset.
    int averagePaintUs() const { return paints_ ? static_cast<int>(paintNs_ / paints_ / 1000) : 0; }
    void resetPaintTime() { paintNs_ = paints_ = 0; }

signals:
    // Whole wheel notches over the picture, positive away from the user.
    void wheelNotches(int notches);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    orxa::PlayerItem2* item_ = nullptr;
    std::function<void()> onPainted_;
    long long paintNs_ = 0;
    long long paints_ = 0;
    WheelNotches wheel_;
};

}  // namespace trackdesk
