/*
 * Ties each autosave to the process that wrote it and finds those whose process has ended. The
 * process id is the file's base name, so leftAutosaves can parse it back and ask the system
 * whether that process still exists.
 */
#include "autosave_store.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

namespace trackdesk {
namespace {

// The writer spells this suffix itself, so both must change together.
const QString kSourceSuffix = QStringLiteral(".source");

// Whether a process of that id runs (one of another user's counts too).
bool running(qint64 pid) {
    // To kill, zero and negative ids mean process groups. Signal 0 delivers nothing and only
    // checks that the target exists.
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

QString autosaveFolder(const QString& configDir) {
    // An empty path would make QDir use the current folder.
    if (configDir.isEmpty()) return QString();
    return QDir(configDir).filePath(QStringLiteral("autosave"));
}

bool makeAutosaveFolder(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir()) return true;
    if (!QDir().mkpath(folder)) return false;
    return QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString autosaveFileFor(const QString& folder, qint64 processId) {
    return QDir(folder).filePath(QStringLiteral("%1.otio").arg(processId));
}

std::vector<LeftAutosave> leftAutosaves(const QString& folder) {
    std::vector<LeftAutosave> left;
    if (folder.isEmpty()) return left;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.otio")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& info : files) {
        bool number = false;
        // "812.otio" gives 812; "notes.otio" is no number and is skipped.
        const qint64 pid = info.completeBaseName().toLongLong(&number);
        if (!number || running(pid)) continue;
        LeftAutosave a;
        a.file = info.absoluteFilePath();
        QFile source(a.file + kSourceSuffix);
        // Without a readable note projectPath stays empty, as for a project never saved.
        if (source.open(QIODevice::ReadOnly))
            a.projectPath = QString::fromUtf8(source.read(64 * 1024));
        a.savedAt = info.lastModified();
        left.push_back(a);
    }
    std::sort(left.begin(), left.end(),
              [](const LeftAutosave& a, const LeftAutosave& b) { return a.savedAt > b.savedAt; });
    return left;
}

void removeAutosaveFiles(const QString& file) {
    QFile::remove(file);
    QFile::remove(file + kSourceSuffix);
}

}  // namespace trackdesk
