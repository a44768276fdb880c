#pragma once
// The export's presets as the dialog offers them, and the movie's file name:
// the container follows the extension, and a name without one gets the
// preset's usual container.

#include <QString>
#include <vector>

namespace trackdesk {

struct ExportPreset {
    QString name;       // orxrender's --preset
    QString label;      // as the dialog lists it
    QString extension;  // its usual container, without the dot
};

// h264 (the default), h264-fast, lossless, webm.
const std::vector<ExportPreset>& exportPresets();
const ExportPreset* findExportPreset(const QString& name);

// `path` with the preset's extension when it has none; an absolute path.
QString exportFileName(const QString& path, const ExportPreset& preset);
// The name once `after` is chosen instead of `before`: the extension becomes
// `after`'s usual one where it was `before`'s usual one (the user took what
// was offered) or where `after` cannot write it; one chosen on purpose stays.
QString withPresetExtension(const QString& path, const ExportPreset& before,
                            const ExportPreset& after);
// Empty when the preset can write that file; otherwise why not.
QString checkExportTarget(const QString& path, const ExportPreset& preset);

}  // namespace trackdesk
