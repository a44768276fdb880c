#pragma once
// The sound controls: a speaker button that mutes, a volume slider and the
// volume as a percentage. Keys change it in steps of kStepPercent.

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace trackdesk {

class VolumeControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStepPercent = 5;

    explicit VolumeControl(QWidget* parent = nullptr);

    int percent() const;
    bool muted() const { return muted_; }
    void setPercent(int percent);
    void setMuted(bool muted);
    void stepBy(int steps) { setPercent(percent() + steps * kStepPercent); }
    void toggleMute() { setMuted(!muted_); }

    QToolButton* muteButton() const { return muteButton_; }

signals:
    // After every change of the volume or of the mute state.
    void changed(int percent, bool muted);

private:
    void refresh();

    QToolButton* muteButton_;
    QSlider* slider_;
    QLabel* label_;
    bool muted_ = false;
};

}  // namespace trackdesk
