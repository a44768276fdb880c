/*
 * Keeps proxies as pairs of files in one folder, a movie and its record, both named from the
 * source's version. slotFor() forms the names, specFor() hands them to the maker, and find()
 * returns a movie only if its record fits the source as it is now. Each successful find() renews
 * the movie's modification time, and trim() deletes in the order of those times. The folder is the
 * only index, so nothing has to be loaded or saved.
 */
#include "proxy/proxy_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "proxy/proxy_record.h"
#include "source_stat.h"

namespace orxa::proxy {

namespace fs = std::filesystem;

namespace {

// Counting and deleting are limited to names with this prefix, so other files in the same folder
// are left alone.
constexpr char kPrefix[] = "proxy-";
// A part file untouched this long belongs to a maker that died.
constexpr int64_t kStalePartSeconds = 600;

// One proxy as trim() sees it: bytes covers movie and record together, and usedNs is the movie's
// modification time.
struct Entry {
    std::string proxy;
    std::string record;
    int64_t bytes = 0;
    int64_t usedNs = 0;
};

int64_t mtimeNs(struct stat const& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// With a start position of 0, rfind tests only the beginning of the name and does not search the
// rest.
bool hasPrefix(std::string const& name) { return name.rfind(kPrefix, 0) == 0; }

bool endsWith(std::string const& s, std::string const& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Errors are dropped: a file that is already gone is as good as removed.
void removeQuietly(std::string const& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

ProxyCache::ProxyCache(CacheConfig config) : config_(std::move(config)) {}

Status ProxyCache::prepare() {
    if (config_.dir.empty())
        return Status::failure(StatusCode::CacheUnusable, "no cache folder is set");
    if (config_.makeDir && !config_.makeDir(config_.dir))
        return Status::failure(StatusCode::CacheUnusable,
                               config_.dir + ": the cache folder cannot be made");
    struct stat st {};
    // Checked even after makeDir succeeded. Without a makeDir the folder must exist already.
    if (::stat(config_.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Status::failure(StatusCode::CacheUnusable, config_.dir + ": no such folder");
    return {};
}

Status ProxyCache::slotFor(std::string const& source, ProxySlot* slot) const {
    SourceStat stat;
    if (!statSource(source, &stat))
        return Status::failure(StatusCode::SourceUnreadable, source + ": no such file");
    std::string const base = config_.dir + "/" + kPrefix + versionKey(stat);
    slot->proxy = base + ".mp4";
    slot->record = base + ".txt";
    return {};
}

std::optional<std::string> ProxyCache::find(std::string const& source) {
    ProxySlot slot;
    SourceStat stat;
    // A source that cannot be read, a missing record and a mismatch all give the same answer: no
    // proxy.
    if (!slotFor(source, &slot).ok() || !statSource(source, &stat)) return std::nullopt;
    std::optional<ProxyRecord> const record = readRecord(slot.record);
    // The name is a hash: the record says whose proxy it really is.
    if (!record || record->source != stat.absolutePath || record->sourceSize != stat.size ||
        record->sourceMtimeNs != stat.mtimeNs)
        return std::nullopt;
    if (!proxyMatchesRecord(slot.proxy, slot.record)) return std::nullopt;
    // Used now: the last to be evicted.
    utimensat(AT_FDCWD, slot.proxy.c_str(), nullptr, 0);
    return slot.proxy;
}

Status ProxyCache::specFor(std::string const& source, MakeSpec* spec) const {
    ProxySlot slot;
    if (Status s = slotFor(source, &slot); !s.ok()) return s;
    // Only the paths are filled in; the other settings of the spec stay as the caller left them.
    spec->source = source;
    spec->target = slot.proxy;
    spec->record = slot.record;
    return {};
}

int64_t ProxyCache::usedBytes() const {
    int64_t total = 0;
    std::error_code error;
    // A folder that cannot be opened gives an empty walk, so the result is 0.
    for (auto const& item : fs::directory_iterator(config_.dir, error)) {
        std::string const name = item.path().filename().string();
        std::error_code sizeError;
        if (hasPrefix(name) && item.is_regular_file(sizeError))
            total += int64_t(item.file_size(sizeError));
    }
    return total;
}

// Works in two passes: the first adds up the folder and clears stale leftovers, the second evicts
// the least recently used proxies until the total fits. With a bound of 100 and proxies of 60, 50
// and 40, oldest first, removing the 60 leaves 90 and the rest stay.
void ProxyCache::trim(std::string const& keep) {
    std::vector<Entry> entries;
    int64_t total = 0;
    int64_t const now = int64_t(std::time(nullptr)) * 1000000000;
    std::error_code error;
    for (auto const& item : fs::directory_iterator(config_.dir, error)) {
        std::string const path = item.path().string();
        std::string const name = item.path().filename().string();
        struct stat st {};
        // lstat does not follow links, so a symbolic link is skipped and its target is neither
        // counted nor removed.
        if (!hasPrefix(name) || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (endsWith(name, ".part") || endsWith(name, ".tmp")) {
            // A part file 601 seconds old goes. At 600 or less it may still be in use, so it stays
            // and counts towards the total.
            if (now - mtimeNs(st) > kStalePartSeconds * 1000000000)
                removeQuietly(path);
            else
                total += st.st_size;
            continue;
        }
        total += st.st_size;
        if (!endsWith(name, ".mp4")) continue;
        std::string const record = path.substr(0, path.size() - 4) + ".txt";
        struct stat rs {};
        int64_t const recordBytes = ::stat(record.c_str(), &rs) == 0 ? rs.st_size : 0;
        // The record was or will be counted by its own turn of this loop, so its bytes must be
        // taken off along with the movie's when the pair is evicted.
        entries.push_back(Entry{path, record, st.st_size + recordBytes, mtimeNs(st)});
    }
    std::sort(entries.begin(), entries.end(),
              [](Entry const& a, Entry const& b) { return a.usedNs < b.usedNs; });
    for (Entry const& e : entries) {
        if (total <= config_.maxBytes) break;
        // The kept proxy still counts, so the total can end above the bound when it alone is
        // larger.
        if (e.proxy == keep) continue;
        // The record goes first: if the work stops between the two, what remains is a movie
        // without a record, which find() refuses.
        removeQuietly(e.record);
        removeQuietly(e.proxy);
        total -= e.bytes;
    }
}

}  // namespace orxa::proxy
