#pragma once
// Importing a SubRip or WebVTT file into the project: its cues on new
// subtitle tracks (one undo step). When the file's encoding is a guess the
// caller is asked which to read it as, shown the text as each would read;
// the lines that could not be read come back for the user to see.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "orxt/status.h"
#include "orxt/subtitle_file.h"

namespace trackdesk {

class ProjectSession;

// One encoding the file could be in, with the start of its text read so.
struct EncodingChoice {
    orxt::TextEncoding encoding;
    QString name;     // as the user knows it ("GB18030 (Simplified Chinese)")
    QString preview;  // the first lines of the file read in it
};
// The encoding chosen, or none to give the import up.
using EncodingQuestion = std::function<std::optional<orxt::TextEncoding>(
    const QString& file, const std::vector<EncodingChoice>& choices)>;

struct SubtitleImport {
    orxt::Status status = orxt::Status::success();  // why nothing was imported, when so
    bool cancelled = false;
    int cues = 0;
    std::vector<size_t> tracks;
    orxt::TextEncoding encoding = orxt::TextEncoding::Utf8;
    QStringList unreadLines;  // "line 12: why", for the user
    QStringList warnings;     // cues kept that look wrong

    // One sentence for the status bar.
    QString summary() const;
};

QString encodingName(orxt::TextEncoding encoding);

// Reads the file and lays its cues on new subtitle tracks of the session's
// project; `ask` is called only when the encoding is unsure.
SubtitleImport importSubtitles(ProjectSession& session, const QString& path,
                               const EncodingQuestion& ask);

}  // namespace trackdesk
