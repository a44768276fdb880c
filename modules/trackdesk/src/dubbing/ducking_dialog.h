#pragma once
// Audio > Ducking…: which audio tracks are voice and which are music, how
// far the music drops under the voice (dB) and how long it takes to drop
// and come back (the ramp). OK sets every audio track's setting in one undo
// step, saved with the project; a setting refused (out of range) is said in
// the dialog and nothing changes.
#include <QDialog>
#include <vector>

#include "orxt/ducking.h"

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QSpinBox;

namespace trackdesk {

class ProjectSession;

class DuckingDialog : public QDialog {
    Q_OBJECT
public:
    explicit DuckingDialog(ProjectSession* session, QWidget* parent = nullptr);

    // Reads the project's tracks and settings again; before each show, so
    // that the rows are there when it paints.
    void refresh();
    // As a user sets them: an audio track's role (by its project index), the
    // amount and the ramp; false for a track the dialog does not list.
    bool chooseRole(size_t track, orxt::DuckRole role);
    void setAmount(double db);
    void setRamp(int ms);
    // OK: applies the settings; false (and why, under the form) when refused.
    bool apply();
    QString statusText() const;

private:
    struct Row {
        size_t track;
        QComboBox* role;
    };

    ProjectSession* session_;
    QFormLayout* tracks_;
    QDoubleSpinBox* amount_;
    QSpinBox* ramp_;
    QLabel* status_;
    std::vector<Row> rows_;
};

}  // namespace trackdesk
