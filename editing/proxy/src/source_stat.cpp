/*
 * Gives a file's present state a short name: statSource resolves and reads it from disk, then
 * versionKey hashes what was read without touching the disk again.
 */
#include "source_stat.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

namespace orxa::proxy {

bool statSource(std::string const& path, SourceStat* out) {
    char resolved[PATH_MAX];
    // Links and relative parts are resolved first, so two routes to one file share a path.
    if (!realpath(path.c_str(), resolved)) return false;
    struct stat st {};
    if (::stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out->absolutePath = resolved;
    out->size = st.st_size;
    out->mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

std::string versionKey(SourceStat const& stat) {
    // The zero bytes keep the fields apart: without them path /a1 with size 2 and path /a with
    // size 12 would both begin /a12.
    std::string const text =
        stat.absolutePath + '\0' + std::to_string(stat.size) + '\0' + std::to_string(stat.mtimeNs);
    std::unique_ptr<AVSHA, decltype(&av_free)> sha(av_sha_alloc(), &av_free);
    uint8_t digest[32] = {};
    if (sha && av_sha_init(sha.get(), 256) == 0) {
        av_sha_update(sha.get(), reinterpret_cast<uint8_t const*>(text.data()), text.size());
        av_sha_final(sha.get(), digest);
    }
    static char const hex[] = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 16; ++i) {
        key += hex[digest[i] >> 4];
        key += hex[digest[i] & 15];
    }
    return key;
}

}  // namespace orxa::proxy
