#pragma once
// Why a file could not be opened as a movie. The movie item only says that
// opening failed; the editor looks at the file itself to tell the user what is
// wrong with it.

#include <QString>
#include <QStringList>

namespace trackdesk {

struct OpenFailure {
    enum Kind { None, Missing, Unreadable, NoMedia, Damaged };
    Kind kind = None;
    QString container;   // the demuxer's description, when one recognised the file
    QStringList codecs;  // the streams' codec names, when the file could be read that far
    QString cause;       // a technical account for the log (English, not translated)
};

// Reads the file (and lets FFmpeg look at it): call it off the GUI thread.
// Answers Damaged for a file that looks sound but still failed to open.
OpenFailure diagnoseOpenFailure(const QString& path);

// The sentence the window shows, in the interface language.
QString openFailureText(const QString& path, const OpenFailure& failure);

// Writes the failure and its cause into the host's log as a warning.
void logOpenFailure(const QString& path, const OpenFailure& failure);

}  // namespace trackdesk
