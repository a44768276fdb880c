#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include "atomic_write.h"
#include "orxt/otio_file.h"

namespace orxt {

Result<Project> loadProject(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return Status::failure(QObject::tr("The project file %1 does not exist.").arg(path));
    if (info.size() > kMaxProjectBytes)
        return Status::failure(QObject::tr("The project file %1 is larger than %2 MB.")
                                   .arg(path)
                                   .arg(kMaxProjectBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(
            QObject::tr("The project file %1 cannot be read: %2.").arg(path, file.errorString()));
    // One byte past the limit tells a file that grew since the look above.
    const QByteArray json = file.read(kMaxProjectBytes + 1);
    auto project = readOtio(json);
    if (!project)
        return Status::failure(QObject::tr("%1: %2").arg(info.fileName(), project.message()));
    return project;
}

Status saveProject(const Project& project, const QString& path) {
    return writeFileAtomically(path, writeOtio(project));
}

QString mediaPath(const QString& targetUrl, const QString& baseDir) {
    if (targetUrl.startsWith(QLatin1String("file:"))) return QUrl(targetUrl).toLocalFile();
    if (QDir::isAbsolutePath(targetUrl) || baseDir.isEmpty()) return targetUrl;
    return QDir(baseDir).absoluteFilePath(targetUrl);
}

}  // namespace orxt
