#pragma once
// "position / duration" in the chosen time mode; a click switches the mode
// (timecode, frame number, seconds).

#include <QLabel>

#include "time_format.h"

namespace trackdesk {

class TimeDisplay : public QLabel {
    Q_OBJECT
public:
    explicit TimeDisplay(QWidget* parent = nullptr);

    // The movie's frame grid (rate, first picture's start) and duration; the
    // position goes back to 0.
    void setMovie(const FrameGrid& grid, int durationMs);
    void setPosition(int ms);
    TimeMode mode() const { return mode_; }
    void setMode(TimeMode mode);

signals:
    void modeChanged(trackdesk::TimeMode mode);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();

    TimeFormat format_;
    TimeMode mode_ = TimeMode::Timecode;
    int positionMs_ = 0;
    int durationMs_ = 0;
};

}  // namespace trackdesk
