/*
 * Puts the dialogs and messages around subtitle import and styling. importSubtitlesFromMenu() asks
 * for a path and hands it, with the encoding question, to importAndReport(), which runs
 * importSubtitles() and shows the outcome. editSubtitleStyle() stands apart from these: it opens a
 * style dialog and edits the session only when that is accepted.
 */
#include "subtitle_actions.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>

#include "encoding_dialog.h"
#include "project_session.h"
#include "subtitle_style_dialog.h"

namespace trackdesk {

namespace {

std::optional<size_t> firstSubtitleTrack(const orxt::Project& project) {
    for (size_t t = 0; t < project.tracks.size(); ++t)
        if (project.track(t).kind == orxt::TrackKind::Subtitle) return t;
    return std::nullopt;
}

}  // namespace

void importSubtitlesFromMenu(QWidget* parent, ProjectSession& session, QStatusBar* statusBar) {
    const QString path =
        QFileDialog::getOpenFileName(parent, QObject::tr("Import subtitles"), session.baseDir(),
                                     QObject::tr("Subtitles (*.srt *.vtt);;All files (*)"));
    // The path is empty when the user cancels the file dialog.
    if (path.isEmpty()) return;
    importAndReport(parent, session, statusBar, path, EncodingDialog::askWith(parent));
}

SubtitleImport importAndReport(QWidget* parent, ProjectSession& session, QStatusBar* statusBar,
                               const QString& path, const EncodingQuestion& ask) {
    SubtitleImport result = importSubtitles(session, path, ask);
    if (statusBar) statusBar->showMessage(result.summary(), 10000);
    // A successful import opens a box only if lines were left out; a failed one does so unless the
    // user cancelled. Without a parent no box appears, and the outcome is left to the status bar
    // and the returned result.
    if (parent && result.status && !result.unreadLines.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QObject::tr("Import subtitles"), result.summary(),
                        QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("subtitleImportReport"));
        box.setInformativeText(
            QObject::tr("These lines of %1 could not be read and were left out:").arg(path));
        // Warnings are listed after the unread lines, but warnings alone do not open this box.
        box.setDetailedText((result.unreadLines + result.warnings).join(QLatin1Char('\n')));
        box.exec();
    } else if (parent && !result.status && !result.cancelled) {
        QMessageBox::warning(parent, QObject::tr("Import subtitles"), result.summary());
    }
    return result;
}

bool editSubtitleStyle(QWidget* parent, ProjectSession& session, std::optional<size_t> track) {
    const orxt::Project& project = session.project();
    if (!track) track = firstSubtitleTrack(project);
    // The range is checked before the kind, so that track() is not asked for an index past the
    // end.
    if (!track || *track >= project.tracks.size() ||
        project.track(*track).kind != orxt::TrackKind::Subtitle)
        return false;
    const size_t index = *track;
    auto* dialog = new SubtitleStyleDialog(
        project.track(index).style, QSize(project.format.width, project.format.height), parent);
    // The dialog outlives this function and deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The index is captured by value because this call has returned by the time the user accepts.
    // With the session as context object, the connection ends if the session is destroyed first.
    QObject::connect(dialog, &QDialog::accepted, &session, [dialog, &session, index] {
        const orxt::Status s = session.edit(
            [&](orxt::Editor& editor) { return editor.setSubtitleStyle(index, dialog->style()); });
        if (!s) QMessageBox::warning(dialog->parentWidget(), dialog->windowTitle(), s.message());
    });
    // Not modal for the application: the project monitor stays in view.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return true;
}

}  // namespace trackdesk
