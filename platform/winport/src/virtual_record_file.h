// The virtual device's record on disk (ORX_WAVEOUT_RECORD, see
// winport/virtual_wave.h): the played PCM in one file and, beside it, one
// line per block saying where it lies in that file and when it was heard.
#pragma once

#include <winport/virtual_wave.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace winport {
namespace virtual_wave {

class RecordFile {
public:
    // Starts both files afresh; false with the cause when one cannot be written.
    bool open(const std::string& path, std::string& cause);
    void close();
    bool isOpen() const { return pcm_ != nullptr; }
    // Appends the block; false with the cause when the disk refuses it (the
    // record is then closed).
    bool append(const Block& block, std::string& cause);
    // Notes a reset at `at`: what the blocks before it would have played from
    // then on was dropped unheard.
    void appendDiscard(std::chrono::steady_clock::time_point at);

private:
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    File pcm_{nullptr, &std::fclose};
    File list_{nullptr, &std::fclose};
    std::string path_;
    uint64_t offset_ = 0;
};

}  // namespace virtual_wave
}  // namespace winport
