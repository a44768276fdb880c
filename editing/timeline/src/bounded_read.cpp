/*
 * Reads a file into memory unless it is larger than a byte limit, testing the size both before
 * opening and after reading; refusals name the file's kind and path.
 */
#include "bounded_read.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

namespace orxt {

Result<QByteArray> readFileUpTo(const QString& path, qint64 limit, const QString& kind) {
    // Integer division shows whole megabytes, rounded down: a limit of 1572864 bytes reads as 1
    // MB.
    const QString tooLarge =
        QObject::tr("%1 %2 is larger than %3 MB.").arg(kind, path).arg(limit / (1024 * 1024));
    const QFileInfo info(path);
    if (!info.exists())
        return Status::failure(QObject::tr("%1 %2 does not exist.").arg(kind, path));
    if (info.size() > limit) return Status::failure(tooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(
            QObject::tr("%1 %2 cannot be read: %3.").arg(kind, path, file.errorString()));
    // One byte past the limit tells a file that grew since the look above.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit) return Status::failure(tooLarge);
    return bytes;
}

}  // namespace orxt
