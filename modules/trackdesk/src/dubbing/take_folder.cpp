/*
 * Chooses and makes the folder for a project's takes, then finds a free file name in it by
 * counting up from 1.
 */
#include "take_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "project_session.h"
#include "texts.h"

namespace trackdesk {

QString takeFolder(const ProjectSession& session, QString* error) {
    QString folder;
    if (!session.path().isEmpty()) {
        const QFileInfo project(session.path());
        // completeBaseName() cuts only the last suffix, so a project file "a.b.ext" keeps "a.b" in
        // the folder's name.
        folder = project.dir().filePath(
            QCoreApplication::translate("Dubbing", "%1 media").arg(project.completeBaseName()));
    } else {
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                     .filePath(QStringLiteral("takes"));
    }
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(folder)) {
        *error = translated("Cannot make the folder %1 for the takes.", "dub_folder_failed")
                     .arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    return folder;
}

QString nextTakeFile(const QString& folder) {
    const QDir dir(folder);
    // Gaps are filled first: with takes 1 and 3 present, the answer is 2. Nothing is created here,
    // so a second call gives the same name until the file exists.
    for (int n = 1;; ++n) {
        const QString file = dir.filePath(QStringLiteral("Take %1.wav").arg(n));
        if (!QFileInfo::exists(file)) return file;
    }
}

}  // namespace trackdesk
