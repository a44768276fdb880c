#pragma once
// The record dialog: the input device (the system's default first), a level
// meter that runs as soon as the dialog is open (the device is opened for it
// alone, nothing written, so the level can be set before a take; another
// device chosen is opened instead, and one that fails says why), the
// count-in, where the take goes (a new track, or punched in between two
// frames of an audio track), and one button that records and stops. Not
// modal: the project stays in view, playing on the Project monitor, while
// the take is recorded.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace trackdesk {

class DubbingSession;
class LevelMeter;

class RecordDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecordDialog(DubbingSession* dubbing, QWidget* parent = nullptr);

    // What the meter shows now (the louder bar), the loudest it showed since
    // the device was opened, and the line under the form.
    float meterLevel() const;
    float loudestLevel() const { return loudest_; }
    QString statusText() const;
    // Chooses the input device by its id (as the list holds it); false when
    // the list has none such.
    bool chooseDevice(unsigned id);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void recordOrStop();
    void follow();
    void showCountIn(int secondsLeft);
    void openLevel();

    DubbingSession* dubbing_;
    QComboBox* devices_;
    LevelMeter* meter_;
    QSpinBox* countIn_;
    QCheckBox* punch_;
    QSpinBox* punchTrack_;
    QSpinBox* punchIn_;
    QSpinBox* punchOut_;
    QPushButton* record_;
    QLabel* status_;
    QTimer* meterTimer_;
    float loudest_ = 0.f;
};

}  // namespace trackdesk
