#pragma once
// Where the program's caches live: the thumbnail cache (and the proxies in it)
// is the folder the setting "thumbnail.cache.dir" names, or ".orxavedit" in the
// temporary folder while the setting is missing or empty. Uninstall removes
// that same folder, so everything that writes a cache asks here.

#include <string>

#include "mh/export.h"

namespace mh {

class Settings;

inline constexpr char kThumbnailCacheDirKey[] = "thumbnail.cache.dir";

// ".orxavedit" in the temporary folder ($TMPDIR, else /tmp).
MH_API std::string defaultThumbnailCacheDir();

// The setting's folder, or the default while it is missing or empty.
MH_API std::string thumbnailCacheDir(Settings& settings);

}  // namespace mh
