// Subtitle files on disk: read with a size limit, written atomically.
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include "atomic_write.h"
#include "orxt/subtitle_file.h"

namespace orxt {

Result<SubtitleReadResult> loadSubtitles(const QString& path, SubtitleReadOptions options) {
    const QFileInfo info(path);
    if (!info.exists())
        return Status::failure(QObject::tr("The subtitle file %1 does not exist.").arg(path));
    if (info.size() > kMaxSubtitleBytes)
        return Status::failure(QObject::tr("The subtitle file %1 is larger than %2 MB.")
                                   .arg(path)
                                   .arg(kMaxSubtitleBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(
            QObject::tr("The subtitle file %1 cannot be read: %2.").arg(path, file.errorString()));
    // One byte past the limit tells a file that grew since the look above.
    const QByteArray bytes = file.read(kMaxSubtitleBytes + 1);
    if (bytes.size() > kMaxSubtitleBytes)
        return Status::failure(QObject::tr("The subtitle file %1 is larger than %2 MB.")
                                   .arg(path)
                                   .arg(kMaxSubtitleBytes / (1024 * 1024)));
    if (options.format == SubtitleFormat::Auto &&
        info.suffix().compare(QLatin1String("vtt"), Qt::CaseInsensitive) == 0)
        options.format = SubtitleFormat::WebVtt;
    return readSubtitles(bytes, options);
}

Status saveSrt(const std::vector<SubtitleCue>& cues, const QString& path, LineEnd lineEnd) {
    return writeFileAtomically(path, writeSrt(cues, lineEnd));
}

}  // namespace orxt
