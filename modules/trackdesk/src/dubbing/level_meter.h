#pragma once
// Two bars, left and right, for the loudness of the input: each shows the
// peak it was given, falling back slowly, and turns red near full scale.
#include <QWidget>

namespace trackdesk {

class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);
    // Peaks since the last call, 0..1 of full scale.
    void showPeaks(float left, float right);
    float shown(int channel) const { return level_[channel]; }
    QSize sizeHint() const override { return QSize(240, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float level_[2] = {0.f, 0.f};
};

}  // namespace trackdesk
