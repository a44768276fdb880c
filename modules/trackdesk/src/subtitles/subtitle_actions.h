#pragma once
// The subtitle actions of the editor's window: File > Import subtitles… (a
// file chosen, the encoding asked when unsure, the lines that could not be
// read shown) and the style dialog of a subtitle track, each editing the
// session's project.
#include <QString>
#include <optional>

#include "subtitle_import.h"

class QStatusBar;
class QWidget;

namespace trackdesk {

class ProjectSession;

// Asks for a file and imports it; nothing when the user gives up.
void importSubtitlesFromMenu(QWidget* parent, ProjectSession& session, QStatusBar* statusBar);

// Imports the file, asking `ask` when unsure, and tells the user how it went:
// the summary in the status bar, the unread lines in a message when `parent`.
SubtitleImport importAndReport(QWidget* parent, ProjectSession& session, QStatusBar* statusBar,
                               const QString& path, const EncodingQuestion& ask);

// Opens the style dialog of the subtitle track (the first one when none is
// given); its style is set when the dialog is accepted. False when the
// project has no such track.
bool editSubtitleStyle(QWidget* parent, ProjectSession& session, std::optional<size_t> track);

}  // namespace trackdesk
