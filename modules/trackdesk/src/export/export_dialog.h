#pragma once
// File ▸ Export…: the preset, the movie's file name (its extension names the
// container) and whether unchanged pictures may be copied (the lossless cut);
// then a progress bar with the frames done, the speed and the time left, and
// Cancel. The project is written to a file first and orxrender renders that
// file in a process of its own (RenderProcess), so the editor and its
// unsaved edits outlive an export that fails or crashes. An existing file is
// replaced only after the user says so.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "export_progress.h"
#include "render_process.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QPushButton;

namespace trackdesk {

// The project as orxrender will read it.
struct ExportSnapshot {
    QString projectFile;  // an .otio file; empty with `error` set when it could not be written
    int64_t rateNum = 25;
    int64_t rateDen = 1;
    QString error;
};

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    enum class Phase { Choosing, Asking, Running, Written, Failed, Cancelled };

    // snapshot: writes the project when Export is pressed. suggestedFile: the
    // file name the dialog starts with.
    ExportDialog(std::function<ExportSnapshot()> snapshot, const QString& suggestedFile,
                 QWidget* parent = nullptr);
    ~ExportDialog() override;

    // The render program to run: orxrender beside this program unless set.
    void setRenderProgram(const QString& path) { program_ = path; }

    Phase phase() const { return phase_; }
    // What the window shows, as "key=value" texts: phase, preset, file,
    // smart, done, total, progress (the line under the bar), message, pid.
    QStringList state() const;

    // The user's hand, for the command console: each sets the widget or
    // presses the button a person would.
    void choosePreset(const QString& name);
    void typeFileName(const QString& path);
    void setSmart(bool on);
    void pressExport();
    void pressCancel();
    // Answers the question whether to replace the file; false when none is asked.
    bool answerReplace(bool replace);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void build(const QString& suggestedFile);
    void browse();
    void presetChosen();
    void askReplace(const QString& path);
    void run(const QString& path, bool overwrite);
    void onProgress(ProgressLine line);
    void onFinished(RenderOutcome outcome, const QString& message);
    void setPhase(Phase phase, const QString& message);
    QString presetName() const;

    std::function<ExportSnapshot()> snapshot_;
    QString program_;
    RenderProcess render_;
    std::unique_ptr<ExportProgress> progress_;
    Phase phase_ = Phase::Choosing;
    QString message_;
    QString target_;
    QString shownPreset_;  // the preset the file name was last fitted to

    QComboBox* preset_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* smart_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* progressText_ = nullptr;
    QLabel* messageText_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPointer<QMessageBox> question_;
};

}  // namespace trackdesk
