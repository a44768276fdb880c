// Subtitle files on disk: read with a size limit, written atomically.
#include <QFileInfo>
#include <QObject>

#include "atomic_write.h"
#include "bounded_read.h"
#include "orxt/subtitle_file.h"

namespace orxt {

Result<SubtitleReadResult> loadSubtitles(const QString& path, SubtitleReadOptions options) {
    auto bytes = readFileUpTo(path, kMaxSubtitleBytes, QObject::tr("The subtitle file"));
    if (!bytes) return bytes.status();
    // The name is consulted only when the caller left the format open. It lets a .vtt file without
    // its WEBVTT header be read as WebVTT, where the content alone would make it SubRip. The
    // options are a copy, so the caller's stay unchanged.
    if (options.format == SubtitleFormat::Auto &&
        QFileInfo(path).suffix().compare(QLatin1String("vtt"), Qt::CaseInsensitive) == 0)
        options.format = SubtitleFormat::WebVtt;
    return readSubtitles(bytes.value(), options);
}

Status saveSrt(const std::vector<SubtitleCue>& cues, const QString& path, LineEnd lineEnd) {
    return writeFileAtomically(path, writeSrt(cues, lineEnd));
}

}  // namespace orxt
