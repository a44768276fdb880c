/*
 * Picks the thumbnail cache folder: the path from the settings, or a fixed folder under the
 * system's temporary directory when the key is missing or empty.
 */
#include "mh/cache_dirs.h"

#include <QDir>

#include "mh/interface.h"

namespace mh {

std::string defaultThumbnailCacheDir() {
    return (QDir::tempPath() + QDir::separator() + QStringLiteral(".orxavedit")).toStdString();
}

std::string thumbnailCacheDir(Settings& settings) {
    bool found = false;
    std::string dir = settings.get(kThumbnailCacheDirKey, &found);
    return found && !dir.empty() ? dir : defaultThumbnailCacheDir();
}

}  // namespace mh
