#pragma once
// The small text file beside a proxy that says what the maker wrote: the
// source it was made from and the frame count and times the proxy must show.
// A proxy whose record is missing or disagrees with it is never used.

#include <cstdint>
#include <optional>
#include <string>

namespace orxa::proxy {

struct ProxyRecord {
    std::string source;         // absolute path
    int64_t sourceSize = 0;     // bytes
    int64_t sourceMtimeNs = 0;  // modification time, ns since the epoch
    int timeBaseNum = 1;        // the source stream's time base; every time below is in it
    int timeBaseDen = 1;
    int64_t frames = 0;
    int64_t firstPts = 0;
    int64_t lastPts = 0;
    int width = 0;
    int height = 0;
    std::string preset;  // the encoder library's preset that wrote it
};

// Written to PATH.tmp and renamed, so a reader never sees half a record.
bool writeRecord(std::string const& path, ProxyRecord const& record);
std::optional<ProxyRecord> readRecord(std::string const& path);

}  // namespace orxa::proxy
