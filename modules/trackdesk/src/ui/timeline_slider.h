#pragma once
// The timeline: a slider over the movie's milliseconds on which a click jumps
// to the clicked point (not a page step) and goes on as a drag, and whose
// wheel moves frame by frame. The pointer over it (or dragging it) shows the
// time under it in a tip. The slider reports the hand's gestures; what they do
// is the editor's business.

#include <QSlider>
#include <functional>

#include "wheel_notches.h"

namespace trackdesk {

class TimelineSlider : public QSlider {
    Q_OBJECT
public:
    explicit TimelineSlider(QWidget* parent = nullptr);

    // Sets the value without reporting a gesture.
    void showPosition(int ms);
    // The value a press at x (in the slider's coordinates) selects.
    int valueAt(int x) const;
    // How the tip writes a time (no tip without it).
    void setTimeText(std::function<QString(int)> timeText) { timeText_ = std::move(timeText); }
    // The tip on show, empty when none is.
    QString tip() const { return tip_; }
    // The source's I/O marks in ms (-1: none), drawn as a band on the groove.
    void setMarks(int inMs, int outMs);

signals:
    // A press put the handle at ms; moves and a release follow.
    void pressedAt(int ms);
    void draggedTo(int ms);
    void releasedAt(int ms);
    // Whole wheel notches, positive away from the user.
    void wheelNotches(int notches);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showTip(const QPoint& at);
    void hideTip();

    bool pressed_ = false;
    WheelNotches wheel_;
    std::function<QString(int)> timeText_;
    QString tip_;
    int markIn_ = -1;
    int markOut_ = -1;
};

}  // namespace trackdesk
