/*
 * Builds the cache's configuration from what the host offers, keeping a default wherever the host
 * has no settings or no number that can be used.
 */
#include "proxy/host_cache.h"

#include <cerrno>
#include <cstdlib>

#include "mh/cache_dirs.h"
#include "mh/interface.h"

namespace orxa::proxy {

int64_t cacheBoundFromText(std::string const& text) {
    if (text.empty()) return kDefaultCacheMaxBytes;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would spoil
    // a good number.
    errno = 0;
    long long const v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0) return kDefaultCacheMaxBytes;
    return v;
}

CacheConfig cacheConfigFromHost(mh::Interface& host) {
    CacheConfig config;
    if (host.settings) {
        config.dir = mh::thumbnailCacheDir(*host.settings);
        bool found = false;
        std::string const bound = host.settings->get(kCacheMaxBytesKey, &found);
        config.maxBytes = found ? cacheBoundFromText(bound) : kDefaultCacheMaxBytes;
    } else {
        config.dir = mh::defaultThumbnailCacheDir();
    }
    if (host.system) {
        mh::System* system = host.system;
        // The callback keeps a bare pointer, so the host's system must outlive the configuration.
        config.makeDir = [system](std::string const& dir) {
            return system->makeCacheDir(dir.c_str());
        };
    }
    return config;
}

}  // namespace orxa::proxy
