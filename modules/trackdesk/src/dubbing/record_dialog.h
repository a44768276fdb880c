#pragma once
// The record dialog: the input device (the system's default first), a level
// meter that runs while the dialog is open, the count-in, where the take
// goes (a new track, or punched in between two frames of an audio track),
// and one button that records and stops. Not modal: the project stays in
// view while the take is recorded.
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

private:
    void recordOrStop();
    void follow();
    void showCountIn(int secondsLeft);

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
};

}  // namespace trackdesk
