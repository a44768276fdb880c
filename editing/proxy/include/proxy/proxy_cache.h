#pragma once
// The proxies of a cache folder (the thumbnail cache): each named from its
// source's absolute path, size and modification time, so a changed source gets a
// new one; a size bound kept by removing the least recently used (using a proxy
// touches it); a proxy is used only when its record is there and the file shows
// the frame count and first and last times that the record states.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "proxy/proxy_maker.h"
#include "proxy/status.h"

namespace orxa::proxy {

inline constexpr int64_t kDefaultCacheMaxBytes = int64_t(10) << 30;

struct CacheConfig {
    std::string dir;
    int64_t maxBytes = kDefaultCacheMaxBytes;
    // Makes the folder with its cache marker (the host's system.makeCacheDir);
    // empty: the folder must exist already.
    std::function<bool(std::string const&)> makeDir;
};

// Where one source's proxy lives; empty paths when the source cannot be stat'ed.
struct ProxySlot {
    std::string proxy;   // DIR/proxy-HASH.mp4
    std::string record;  // DIR/proxy-HASH.txt
};

class ProxyCache {
public:
    explicit ProxyCache(CacheConfig config);

    // Makes the folder (once); CacheUnusable with the reason when it cannot.
    Status prepare();

    // SourceUnreadable when the source is missing.
    Status slotFor(std::string const& source, ProxySlot* slot) const;

    // The verified proxy of the source as it is now, touched as used; nullopt when
    // there is none (or it is damaged, partial or of an older version of the source).
    std::optional<std::string> find(std::string const& source);

    // The maker's settings for the source's proxy (its target and record in the folder).
    Status specFor(std::string const& source, MakeSpec* spec) const;

    // After a proxy was made: removes the least recently used others, and stale part
    // files of killed makers, until the folder is within its bound.
    void trim(std::string const& keep = {});

    // The proxies' and records' bytes in the folder.
    int64_t usedBytes() const;

private:
    CacheConfig config_;
};

// The verification on its own: the proxy opens, has one video stream, and shows
// the record's frame count and first and last times.
bool proxyMatchesRecord(std::string const& proxy, std::string const& record);

}  // namespace orxa::proxy
