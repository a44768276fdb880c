#pragma once
// "position / duration" in the chosen time mode; a click switches the mode
// (timecode, frame number, seconds; for sound alone seconds and samples). The
// label is as wide as its widest text in any mode of the movie, so a click
// never moves it or what lies beside it.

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
    // Sound alone, at sampleRate samples a second.
    void setSound(int sampleRate, int durationMs);
    void setPosition(int ms);
    // The mode on show (the chosen one, or what stands in for it).
    TimeMode mode() const { return offeredTimeMode(mode_, soundOnly_); }
    void setMode(TimeMode mode);
    // ms written as the display writes the position.
    QString textAt(int ms) const { return format_.text(ms, mode()); }

signals:
    void modeChanged(trackdesk::TimeMode mode);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setDuration(int durationMs);
    void refresh();
    void fitWidth();

    TimeFormat format_;
    TimeMode mode_ = TimeMode::Timecode;
    bool soundOnly_ = false;
    int positionMs_ = 0;
    int durationMs_ = 0;
};

}  // namespace trackdesk
