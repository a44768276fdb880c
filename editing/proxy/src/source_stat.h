#pragma once
// What names a source's version: its absolute path, size and modification time.

#include <cstdint>
#include <string>

namespace orxa::proxy {

struct SourceStat {
    std::string absolutePath;
    int64_t size = 0;
    int64_t mtimeNs = 0;
};

// False when the file is missing or not a regular file.
bool statSource(std::string const& path, SourceStat* stat);

// A name for the version: hex of SHA-256 over path, size and time (first 32 digits).
std::string versionKey(SourceStat const& stat);

}  // namespace orxa::proxy
