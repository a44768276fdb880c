#pragma once
// The project under edit as orxrender is to read it, written when an export
// starts: the session's autosave (written now), or, where the session keeps
// none, a file of the export's own in a private temporary folder. Either way
// the media paths are absolute, since orxrender reads the file from another
// folder than the project's.

#include <QString>
#include <memory>

#include "export_dialog.h"

class QTemporaryDir;

namespace trackdesk {

class ProjectSession;

class ProjectSnapshot {
public:
    explicit ProjectSnapshot(ProjectSession* session);
    ~ProjectSnapshot();

    ExportSnapshot write();
    // Where the export is first offered to go: beside the project (or the
    // movie that made it), named after it, else "export" in the home folder.
    QString suggestedFile() const;

private:
    ProjectSession* session_;
    std::unique_ptr<QTemporaryDir> scratch_;
};

}  // namespace trackdesk
