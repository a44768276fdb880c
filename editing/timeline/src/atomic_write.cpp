/*
 * Replaces a file's whole contents by filling a temporary file in the same folder, syncing it and
 * renaming it over the target. A step that fails up to the rename returns its reason, and the
 * TempFile guard removes the partial file. Syncing must come before the rename, or a crash could
 * leave the final name on incomplete data.
 */
#include "atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <cerrno>
#include <cstring>

namespace orxt {
namespace {

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Closes and removes the temporary file unless it was renamed.
struct TempFile {
    QByteArray name;
    int fd = -1;
    bool kept = false;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!kept && !name.isEmpty()) ::unlink(name.constData());
    }
};

Status writeAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Status::failure(n < 0 ? lastError() : QObject::tr("nothing written"));
        // A write may take only part: of 10 bytes with 6 taken, the next pass sends the remaining
        // 4.
        at += n;
        left -= static_cast<size_t>(n);
    }
    return Status::success();
}

}  // namespace

Status writeFileAtomically(const QString& path, const QByteArray& bytes) {
    // A link keeps pointing at the file it named: write where it points.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    const QByteArray targetName = QFile::encodeName(target);
    const auto fail = [&](const QString& why) {
        return Status::failure(QObject::tr("%1 cannot be saved: %2.").arg(path, why));
    };
    // The rename brings in a new inode, so the old permission bits are read here to be copied onto
    // it.
    struct stat old {};
    const bool existed = ::stat(targetName.constData(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) return fail(QObject::tr("it is a folder"));
    const QFileInfo targetInfo(target);
    TempFile temp;
    // Same folder means same file system, which rename requires; mkstemp fills in the X's in
    // place.
    temp.name = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") +
                                  targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    temp.fd = ::mkstemp(temp.name.data());
    if (temp.fd < 0) {
        const QString why = lastError();
        // No file was made, so the guard must have no name to unlink.
        temp.name.clear();
        return fail(why);
    }
    ::fchmod(temp.fd, existed ? (old.st_mode & 07777) : 0644);
    if (Status s = writeAll(temp.fd, bytes); !s) return fail(s.message());
    if (::fsync(temp.fd) != 0) return fail(lastError());
    const int fd = temp.fd;
    // Given up before closing, so the guard cannot close the descriptor twice.
    temp.fd = -1;
    if (::close(fd) != 0) return fail(lastError());
    if (::rename(temp.name.constData(), targetName.constData()) != 0) return fail(lastError());
    temp.kept = true;
    // The rename itself reaches the disk with the folder's entry.
    const int dir =
        ::open(QFile::encodeName(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return Status::success();
}

}  // namespace orxt
