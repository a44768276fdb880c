#pragma once
// The proxy cache as the program's settings describe it: the thumbnail cache
// folder (mh/cache_dirs.h), made with the host's cache marker, and its bound.

#include <string>

#include "proxy/proxy_cache.h"

namespace mh {
struct Interface;
}

namespace orxa::proxy {

// Bytes; a missing, negative or unreadable value means the default (10 GB).
inline constexpr char kCacheMaxBytesKey[] = "proxy.cache.max.bytes";

CacheConfig cacheConfigFromHost(mh::Interface& host);

// The setting's text as a bound: the default unless it is a whole number >= 0.
int64_t cacheBoundFromText(std::string const& text);

}  // namespace orxa::proxy
