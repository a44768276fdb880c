/*
 * Turns the project under edit into a file the render program can read, and proposes a name for
 * the movie. write() fills an ExportSnapshot that ends up with either a project file or an error,
 * trying the session's autosave first and a temporary copy second. suggestedFile() only reads the
 * session and writes nothing.
 */
#include "project_snapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <variant>

#include "autosave_writer.h"
#include "orxt/otio_file.h"
#include "project_session.h"
#include "texts.h"

namespace trackdesk {
namespace {

// The file of the first clip of the first track that has one.
QString firstMedia(const ProjectSession& session) {
    for (const auto& track : session.project().tracks)
        for (const orxt::Item& item : track->items)
            if (const auto* clip = std::get_if<orxt::Clip>(&item))
                return orxt::mediaPath(clip->mediaUrl, session.baseDir());
    return QString();
}

}  // namespace

ProjectSnapshot::ProjectSnapshot(ProjectSession* session) : session_(session) {}

// Defined here because the header only forward-declares QTemporaryDir, which unique_ptr must see
// whole to delete.
ProjectSnapshot::~ProjectSnapshot() = default;

ExportSnapshot ProjectSnapshot::write() {
    ExportSnapshot snapshot;
    if (!session_) {
        snapshot.error = translated("there is no project to export", "export_no_project");
        return snapshot;
    }
    const orxt::Project& project = session_->project();
    snapshot.rateNum = project.format.frameRate.num;
    snapshot.rateDen = project.format.frameRate.den;
    if (project.durationFrames() <= 0) {
        snapshot.error = translated("the project is empty", "export_empty");
        return snapshot;
    }
    snapshot.projectFile = session_->writeAutosaveNow();
    if (!snapshot.projectFile.isEmpty()) return snapshot;
    // The folder is made on first need and kept for later exports, which write over the same
    // export.otio; it goes away with this object, so the object must outlive the render.
    if (!scratch_ || !scratch_->isValid()) scratch_ = std::make_unique<QTemporaryDir>();
    const QString file = scratch_->filePath(QStringLiteral("export.otio"));
    const orxt::Status saved =
        scratch_->isValid()
            ? orxt::saveProject(withAbsoluteMedia(project, session_->baseDir()), file)
            : orxt::Status::failure(QStringLiteral("no temporary folder"));
    if (saved)
        snapshot.projectFile = file;
    else
        snapshot.error =
            translated("the project could not be written for the export: %1", "export_unwritten")
                .arg(saved.message());
    return snapshot;
}

QString ProjectSnapshot::suggestedFile() const {
    QString from = session_ ? session_->path() : QString();
    if (from.isEmpty() && session_) from = firstMedia(*session_);
    if (from.isEmpty()) return QDir::home().filePath(QStringLiteral("export.mp4"));
    const QFileInfo info(from);
    // completeBaseName() drops only the last suffix: trip.v2.otio gives "trip.v2 export.mp4".
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(" export.mp4"));
}

}  // namespace trackdesk
