#pragma once
// A 16-bit PCM WAV file written as it is recorded: the header first, the
// sizes patched at the end. A failed write (a full disk, a file size limit)
// leaves the file cut to the last whole frame written, and finish() still
// makes it a valid file of what it holds.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orxc {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file (not over an existing one); a sentence on failure.
    std::string create(const std::string& path, int sampleRate, int channels);
    // Appends whole frames; a sentence (the system's reason) on failure.
    std::string append(const uint8_t* data, std::size_t bytes);
    // Writes the sizes, syncs and closes; a sentence on failure.
    std::string finish();

    // The system's error number of the last failure.
    int lastError() const { return lastError_; }
    int64_t frames() const { return static_cast<int64_t>(dataBytes_ / frameBytes_); }
    // The data bytes one WAV file can hold.
    static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

private:
    int fd_ = -1;
    std::string path_;
    std::size_t frameBytes_ = 2;
    uint64_t dataBytes_ = 0;
    int lastError_ = 0;
};

}  // namespace orxc
