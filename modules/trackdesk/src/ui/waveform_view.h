#pragma once
// Shows a file that has sound but no pictures: the outline of its sound across
// the whole width, the part already played in a brighter colour, and a line at
// the current position. A click asks to seek there.

#include <QWidget>

#include "waveform.h"

namespace trackdesk {

class WaveformView : public QWidget {
    Q_OBJECT
public:
    explicit WaveformView(QWidget* parent = nullptr);

    void setWaveform(const Waveform& waveform);
    void clear();
    void setPosition(int ms, int durationMs);
    int columns() const { return waveform_.high.size(); }

signals:
    void seekRequested(int ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Waveform waveform_;
    int positionMs_ = 0;
    int durationMs_ = 0;
};

}  // namespace trackdesk
