/*
 * Stores a proxy's record as a fixed first line followed by key=value lines, and reads it back.
 * The reader takes the fields in any order and passes over unknown ones, but a missing or
 * malformed number, or an empty source, makes the whole record count as absent.
 */
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "proxy/proxy_record.h"

namespace orxa::proxy {

namespace {

// Compared as a whole line, so changing it makes every record already on disk unreadable.
constexpr char kFirstLine[] = "orx-proxy 1";

bool toInt(std::string const& text, int64_t* out) {
    // strtoll would turn an empty text into 0, and a missing field would then pass as a real
    // value.
    if (text.empty()) return false;
    char* end = nullptr;
    long long const v = std::strtoll(text.c_str(), &end, 10);
    // Text after the number is refused, so "12x" is not read as 12.
    if (*end != '\0') return false;
    *out = v;
    return true;
}

}  // namespace

bool writeRecord(std::string const& path, ProxyRecord const& r) {
    std::string const temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << kFirstLine << "\n"
            << "source=" << r.source << "\n"
            << "source.size=" << r.sourceSize << "\n"
            << "source.mtime.ns=" << r.sourceMtimeNs << "\n"
            << "time.base=" << r.timeBaseNum << "/" << r.timeBaseDen << "\n"
            << "frames=" << r.frames << "\n"
            << "first.pts=" << r.firstPts << "\n"
            << "last.pts=" << r.lastPts << "\n"
            << "size=" << r.width << "x" << r.height << "\n"
            << "preset=" << r.preset << "\n";
        // Flushed before the check, because a full disk may show only when the buffered text is
        // really written. The block then closes the file ahead of the rename.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The rename replaces an existing record in one step. On failure the temporary file is removed
    // and the old record stays as it was.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<ProxyRecord> readRecord(std::string const& path) {
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line) || line != kFirstLine) return std::nullopt;
    std::map<std::string, std::string> fields;
    while (std::getline(in, line)) {
        // Split at the first equals sign only, so a path containing one survives:
        // "source=/a=b.mov" gives "/a=b.mov".
        size_t const eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    ProxyRecord r;
    r.source = fields["source"];
    r.preset = fields["preset"];
    int64_t num = 0, den = 0, w = 0, h = 0;
    // Looking up a missing key in the map yields an empty text, which the checks below refuse. The
    // preset is not checked and may come back empty.
    std::string const base = fields["time.base"], size = fields["size"];
    size_t const slash = base.find('/'), x = size.find('x');
    bool const ok = !r.source.empty() && slash != std::string::npos &&
                    toInt(base.substr(0, slash), &num) && toInt(base.substr(slash + 1), &den) &&
                    x != std::string::npos && toInt(size.substr(0, x), &w) &&
                    toInt(size.substr(x + 1), &h) && toInt(fields["source.size"], &r.sourceSize) &&
                    toInt(fields["source.mtime.ns"], &r.sourceMtimeNs) &&
                    toInt(fields["frames"], &r.frames) && toInt(fields["first.pts"], &r.firstPts) &&
                    toInt(fields["last.pts"], &r.lastPts);
    // A time base that is not positive could not turn times into seconds, and a record of no
    // frames describes no proxy.
    if (!ok || num <= 0 || den <= 0 || r.frames <= 0) return std::nullopt;
    r.timeBaseNum = int(num);
    r.timeBaseDen = int(den);
    r.width = int(w);
    r.height = int(h);
    return r;
}

}  // namespace orxa::proxy
