/*
 * Loads and saves projects as OTIO, with a size limit on reading and an atomic write, and resolves
 * the media paths that clips refer to.
 */
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include "atomic_write.h"
#include "bounded_read.h"
#include "orxt/otio_file.h"

namespace orxt {

Result<Project> loadProject(const QString& path) {
    auto json = readFileUpTo(path, kMaxProjectBytes, QObject::tr("The project file"));
    if (!json) return json.status();
    auto project = readOtio(json.value());
    if (!project)
        return Status::failure(
            QObject::tr("%1: %2").arg(QFileInfo(path).fileName(), project.message()));
    return project;
}

Status saveProject(const Project& project, const QString& path) {
    return writeFileAtomically(path, writeOtio(project));
}

// Only a relative path is joined to baseDir: "clips/a.mov" under "/work" gives
// "/work/clips/a.mov". With no baseDir it comes back unchanged.
QString mediaPath(const QString& targetUrl, const QString& baseDir) {
    if (targetUrl.startsWith(QLatin1String("file:"))) return QUrl(targetUrl).toLocalFile();
    if (QDir::isAbsolutePath(targetUrl) || baseDir.isEmpty()) return targetUrl;
    return QDir(baseDir).absoluteFilePath(targetUrl);
}

}  // namespace orxt
