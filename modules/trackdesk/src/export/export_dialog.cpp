/*
 * Takes an export from the user's choices to the finished render and keeps the widgets in step
 * with it. pressExport() checks the file name, asks before replacing a file, and hands over to
 * run(), which takes a snapshot of the project and starts the render process. That process reports
 * back through onProgress() and onFinished(). The phase is the shared state: setPhase() sets it
 * together with the message and the enabled widgets, and the other methods read it to decide what
 * a press means.
 */
#include "export_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "export_target.h"
#include "texts.h"

namespace trackdesk {
namespace {

const char* phaseName(ExportDialog::Phase phase) {
    switch (phase) {
        case ExportDialog::Phase::Choosing:
            return "choosing";
        case ExportDialog::Phase::Asking:
            return "asking";
        case ExportDialog::Phase::Running:
            return "running";
        case ExportDialog::Phase::Written:
            return "written";
        case ExportDialog::Phase::Failed:
            return "failed";
        case ExportDialog::Phase::Cancelled:
            return "cancelled";
    }
    return "";
}

}  // namespace

ExportDialog::ExportDialog(std::function<ExportSnapshot()> snapshot, const QString& suggestedFile,
                           QWidget* parent)
    : QDialog(parent), snapshot_(std::move(snapshot)), program_(renderProgramPath()) {
    setObjectName(QStringLiteral("Trackdesk.ExportDialog"));
    setWindowTitle(translated("Export", "export_title"));
    build(suggestedFile);
    connect(&render_, &RenderProcess::progressed, this, &ExportDialog::onProgress);
    connect(&render_, &RenderProcess::finished, this, &ExportDialog::onFinished);
    // Comes after build(), because it writes to the widgets made there and gives the cancel button
    // its text.
    setPhase(Phase::Choosing, QString());
}

ExportDialog::~ExportDialog() = default;

void ExportDialog::build(const QString& suggestedFile) {
    preset_ = new QComboBox(this);
    for (const ExportPreset& p : exportPresets()) preset_->addItem(p.label, p.name);
    // Filling an empty combo box selects its first entry, so the name is first fitted to that
    // preset.
    shownPreset_ = presetName();
    file_ = new QLineEdit(suggestedFile, this);
    file_->setMinimumWidth(420);
    browse_ = new QPushButton(translated("Browse…", "export_browse"), this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse_);
    smart_ =
        new QCheckBox(translated("Copy unchanged pictures where the cuts allow it (lossless cut)",
                                 "export_smart"),
                      this);
    auto* form = new QFormLayout;
    form->addRow(translated("Preset:", "export_preset"), preset_);
    form->addRow(translated("File:", "export_file"), fileRow);
    form->addRow(QString(), smart_);

    bar_ = new QProgressBar(this);
    // An empty bar: 0 of 1. A range of 0 to 0 would show the moving busy look instead.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    progressText_ = new QLabel(this);
    messageText_ = new QLabel(this);
    messageText_->setWordWrap(true);
    messageText_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    export_ = new QPushButton(translated("Export", "export_start"), this);
    export_->setDefault(true);
    cancel_ = new QPushButton(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(export_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bar_);
    layout->addWidget(progressText_);
    layout->addWidget(messageText_);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Connected once all widgets exist. Filling the preset box changes its index too, and
    // presetChosen() would then use file_ before it was made.
    connect(browse_, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(preset_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ExportDialog::presetChosen);
    connect(export_, &QPushButton::clicked, this, &ExportDialog::pressExport);
    connect(cancel_, &QPushButton::clicked, this, &ExportDialog::pressCancel);
}

QString ExportDialog::presetName() const { return preset_->currentData().toString(); }

// The box already holds the new preset when this runs, so the old one comes from shownPreset_.
// Going from "h264" to "webm" turns "film.mp4" into "film.webm".
void ExportDialog::presetChosen() {
    const ExportPreset* before = findExportPreset(shownPreset_);
    const ExportPreset* after = findExportPreset(presetName());
    if (before && after) file_->setText(withPresetExtension(file_->text(), *before, *after));
    shownPreset_ = presetName();
}

void ExportDialog::browse() {
    const QString chosen = QFileDialog::getSaveFileName(
        this, translated("Export to", "export_browse_title"), file_->text(),
        translated("Movies (*.mp4 *.mkv *.webm)", "export_filter"), nullptr,
        QFileDialog::DontConfirmOverwrite);  // the dialog asks itself, once, before it starts
    if (!chosen.isEmpty()) file_->setText(chosen);
}

// findData() gives -1 for an unknown name, and the choice then stays as it was. A change of index
// also runs presetChosen(), which fits the file name.
void ExportDialog::choosePreset(const QString& name) {
    const int index = preset_->findData(name);
    if (index >= 0) preset_->setCurrentIndex(index);
}

void ExportDialog::typeFileName(const QString& path) { file_->setText(path); }

void ExportDialog::setSmart(bool on) { smart_->setChecked(on); }

// The phase is checked here although setPhase() disables the button, because the console calls
// this method directly. A second start during a render or an open question does nothing.
void ExportDialog::pressExport() {
    if (phase_ == Phase::Running || phase_ == Phase::Asking) return;
    const ExportPreset* preset = findExportPreset(presetName());
    if (!preset) return;
    const QString path = exportFileName(file_->text(), *preset);
    const QString unfit = checkExportTarget(path, *preset);
    // The dialog stays open for another try, with the reason in the message line.
    if (!unfit.isEmpty()) return setPhase(Phase::Choosing, unfit);
    // Shows the user the full path that will be written, with any extension that was added.
    file_->setText(path);
    if (QFileInfo::exists(path)) return askReplace(path);
    run(path, false);
}

// Returns while the question is still open; the answer arrives later in the handler below. The
// handler keeps its own copy of the path, so it replaces the file the user was asked about even if
// the name field has changed since.
void ExportDialog::askReplace(const QString& path) {
    setPhase(Phase::Asking, QString());
    question_ = new QMessageBox(
        QMessageBox::Question, translated("Replace the file?", "export_replace_title"),
        translated("“%1” exists. Replace it with the export?", "export_replace").arg(path),
        QMessageBox::Yes | QMessageBox::No, this);
    // Pressing Enter without reading must not replace a file.
    question_->setDefaultButton(QMessageBox::No);
    // The box deletes itself after closing, and the QPointer question_ then becomes null, which
    // answerReplace() and state() rely on.
    question_->setAttribute(Qt::WA_DeleteOnClose);
    connect(question_, &QMessageBox::finished, this, [this, path](int answer) {
        if (phase_ != Phase::Asking) return;
        if (answer == QMessageBox::Yes)
            run(path, true);
        else
            setPhase(Phase::Choosing, QString());
    });
    question_->open();
}

// Clicks the real button, so the console's answer and the one from pressCancel() go through the
// same handler as a user's click.
bool ExportDialog::answerReplace(bool replace) {
    if (!question_) return false;
    QAbstractButton* button = question_->button(replace ? QMessageBox::Yes : QMessageBox::No);
    if (!button) return false;
    button->click();
    return true;
}

// Takes the snapshot at the moment of the start, so edits made while the dialog was open are
// included. Without a project file nothing is started, and the phase goes straight to Failed.
void ExportDialog::run(const QString& path, bool overwrite) {
    const ExportSnapshot snapshot = snapshot_ ? snapshot_() : ExportSnapshot{};
    if (snapshot.projectFile.isEmpty()) {
        const QString why = snapshot.error.isEmpty()
                                ? translated("there is no project to export", "export_no_project")
                                : snapshot.error;
        return setPhase(Phase::Failed, why);
    }
    target_ = path;
    // A new object for each run, so that the speed is not measured from the first line of an
    // earlier export.
    progress_ = std::make_unique<ExportProgress>(snapshot.rateNum, snapshot.rateDen);
    bar_->setRange(0, 0);  // busy until the first progress line gives the total
    progressText_->clear();
    // Set before start(), so that an end reported from within start() would not be overwritten
    // with Running.
    setPhase(Phase::Running, QString());
    RenderRequest request;
    request.program = program_;
    request.project = snapshot.projectFile;
    request.output = path;
    request.preset = presetName();
    request.overwrite = overwrite;
    request.smart = smart_->isChecked();
    render_.start(request);
}

void ExportDialog::onProgress(ProgressLine line) {
    // There is no progress object before the first run. Below, a total of 0 gives a range of 0 to
    // 1, which keeps the bar from turning busy again.
    if (!progress_) return;
    progress_->update(line, render_.elapsedMs());
    // QProgressBar counts in int; frames of a long project stay far below.
    bar_->setRange(0, static_cast<int>(std::max<int64_t>(line.total, 1)));
    bar_->setValue(static_cast<int>(line.done));
    progressText_->setText(progress_->text());
}

// Sets the bar back to a range of 0 to 1 for each outcome, since it is still in its busy look when
// the render ends before its first progress line.
void ExportDialog::onFinished(RenderOutcome outcome, const QString& message) {
    switch (outcome) {
        case RenderOutcome::Written: {
            bar_->setRange(0, 1);
            bar_->setValue(1);
            QString text = translated("Written: %1", "export_written").arg(target_);
            // A successful render may have something to say as well; it goes on a second line.
            if (!message.isEmpty()) text += QLatin1Char('\n') + message;
            return setPhase(Phase::Written, text);
        }
        case RenderOutcome::Failed:
            bar_->setRange(0, 1);
            return setPhase(Phase::Failed,
                            translated("The export failed: %1", "export_failed").arg(message));
        case RenderOutcome::Cancelled:
            bar_->setRange(0, 1);
            bar_->setValue(0);
            return setPhase(Phase::Cancelled,
                            translated("Cancelled: no file was written", "export_cancelled"));
    }
}

void ExportDialog::setPhase(Phase phase, const QString& message) {
    phase_ = phase;
    message_ = message;
    messageText_->setText(message);
    const bool running = phase == Phase::Running;
    // True for Written, Failed and Cancelled too, so another export can be started from the same
    // dialog once one has ended.
    const bool choosing = !running && phase != Phase::Asking;
    preset_->setEnabled(choosing);
    file_->setEnabled(choosing);
    browse_->setEnabled(choosing);
    smart_->setEnabled(choosing);
    export_->setEnabled(choosing);
    cancel_->setText(running ? translated("Cancel", "export_cancel")
                             : translated("Close", "export_close"));
}

// What the button does depends on the phase. During a render it asks the process to stop, and the
// phase remains Running until onFinished() reports the end. During the question it answers No,
// which leads back to Choosing with the dialog still open. Otherwise it hides the dialog, which
// keeps its choices for the next time.
void ExportDialog::pressCancel() {
    if (phase_ == Phase::Running) return render_.cancel();
    if (phase_ == Phase::Asking) {
        answerReplace(false);
        return;
    }
    hide();
}

// Escape arrives here. QDialog's own reject() would hide the window and leave the render running.
void ExportDialog::reject() { pressCancel(); }

void ExportDialog::closeEvent(QCloseEvent* event) {
    // Closing the window of a running export stops the export, as Cancel does;
    // the window stays to say how it ended.
    if (phase_ == Phase::Running) {
        render_.cancel();
        event->ignore();
        return;
    }
    // QDialog's handler calls reject() for a visible window, so closing acts like the Close button
    // in the other phases.
    QDialog::closeEvent(event);
}

// The counts and the progress text stay those of the latest run after it has ended, and are 0 and
// empty before the first. Line breaks in the message become " | ", so each entry remains one line.
QStringList ExportDialog::state() const {
    auto kv = [](const char* key, const QString& value) {
        return QString::fromLatin1(key) + QLatin1Char('=') + value;
    };
    return {kv("visible", isVisible() ? QStringLiteral("1") : QStringLiteral("0")),
            kv("phase", QString::fromLatin1(phaseName(phase_))),
            kv("preset", presetName()),
            kv("file", file_->text()),
            kv("smart", smart_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")),
            kv("done", QString::number(progress_ ? progress_->done() : 0)),
            kv("total", QString::number(progress_ ? progress_->total() : 0)),
            kv("progress", progressText_->text()),
            kv("message", QString(message_).replace(QLatin1Char('\n'), QLatin1String(" | "))),
            kv("question", question_ ? QStringLiteral("1") : QStringLiteral("0")),
            kv("pid", QString::number(render_.processId()))};
}

}  // namespace trackdesk
