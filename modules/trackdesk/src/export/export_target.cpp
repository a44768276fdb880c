/*
 * Holds the presets on offer and fits file names to them. exportFileName() completes what the user
 * typed, withPresetExtension() adapts it when the preset changes, and checkExportTarget() leaves
 * the verdict to the encoder's own check, with an empty text meaning that the name fits.
 */
#include "export_target.h"

#include <QDir>
#include <QFileInfo>

#include "encode/presets.h"
#include "texts.h"

namespace trackdesk {

const std::vector<ExportPreset>& exportPresets() {
    // Built once, so the pointers from findExportPreset() stay valid, and the labels keep the
    // language of the first call.
    static const std::vector<ExportPreset> presets{
        {QStringLiteral("h264"), translated("H.264, high quality (MP4)", "preset_h264"),
         QStringLiteral("mp4")},
        {QStringLiteral("h264-fast"), translated("H.264, fast (MP4)", "preset_h264_fast"),
         QStringLiteral("mp4")},
        {QStringLiteral("lossless"), translated("Lossless (Matroska)", "preset_lossless"),
         QStringLiteral("mkv")},
        {QStringLiteral("webm"), translated("WebM: VP9 and Opus", "preset_webm"),
         QStringLiteral("webm")},
    };
    return presets;
}

const ExportPreset* findExportPreset(const QString& name) {
    for (const ExportPreset& p : exportPresets())
        if (p.name == name) return &p;
    return nullptr;
}

QString exportFileName(const QString& path, const ExportPreset& preset) {
    QString name = path.trimmed();
    if (name.isEmpty()) return QString();
    // With the "webm" preset, "holiday" becomes "holiday.webm"; an extension the user typed is
    // left for checkExportTarget() to judge.
    if (QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + preset.extension;
    return QDir::cleanPath(QFileInfo(name).absoluteFilePath());
}

QString withPresetExtension(const QString& path, const ExportPreset& before,
                            const ExportPreset& after) {
    const QString name = path.trimmed();
    if (name.isEmpty()) return name;
    const QString suffix = QFileInfo(name).suffix();
    const bool offered = suffix.compare(before.extension, Qt::CaseInsensitive) == 0;
    const bool fits = checkExportTarget(name, after).isEmpty();
    // A fitting name stays if its extension is not the old preset's, or if both presets share one:
    // "film.mp4" is kept from "h264" to "h264-fast".
    if (fits && (!offered || before.extension == after.extension)) return name;
    // The extra 1 is the dot: "film.mp4" has 8 characters, and 8 - 3 - 1 leaves "film".
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    return base + QLatin1Char('.') + after.extension;
}

QString checkExportTarget(const QString& path, const ExportPreset& preset) {
    if (path.trimmed().isEmpty()) return translated("Give the movie a file name", "export_no_name");
    const orxa::encode::Status s =
        orxa::encode::checkPreset(preset.name.toStdString(), path.trimmed().toStdString());
    return s.ok() ? QString() : QString::fromStdString(s.message);
}

}  // namespace trackdesk
