#pragma once
// Where a project's recorded takes go: "<project> media" beside its file,
// or, for a project not saved yet, "takes" in the application's data
// folder. Each take gets a name of its own ("Take 3.wav").
#include <QString>

namespace trackdesk {

class ProjectSession;

// The folder, made if missing; empty (with `error` set) when it cannot be.
QString takeFolder(const ProjectSession& session, QString* error);
// The first "Take N.wav" in the folder that does not exist yet.
QString nextTakeFile(const QString& folder);

}  // namespace trackdesk
