#pragma once
// Where autosaves live: one file a running editor, "<process id>.otio" in
// the folder "autosave" of the configuration folder, with the path of the
// project it is a copy of in "<process id>.otio.source" ("" for a project
// never saved). A clean quit removes its own; one whose editor is no longer
// running was left by a crash and is offered at the next start.

#include <QDateTime>
#include <QString>
#include <vector>

namespace trackdesk {

struct LeftAutosave {
    QString file;         // the autosave
    QString projectPath;  // the project it is a copy of; empty: never saved
    QDateTime savedAt;
};

// The folder beneath the configuration folder (empty without one). It is
// made only when the first autosave is written: a run without unsaved edits
// leaves the configuration folder as it was.
QString autosaveFolder(const QString& configDir);
// Makes the folder of an autosave file, private to the user, if missing.
bool makeAutosaveFolder(const QString& file);
QString autosaveFileFor(const QString& folder, qint64 processId);
// The autosaves of editors that are not running any more, newest first.
std::vector<LeftAutosave> leftAutosaves(const QString& folder);
// Removes an autosave and the note beside it.
void removeAutosaveFiles(const QString& file);

}  // namespace trackdesk
