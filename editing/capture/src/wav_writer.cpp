/*
 * Streams 16-bit PCM into a WAV file behind a 44-byte header whose sizes are filled in last. Calls
 * run create(), append() as sound arrives, then finish(); they share fd_ and the byte count
 * dataBytes_, from which finish() derives the sizes. An empty string means success; a failure
 * returns the path with the system's reason and leaves its number in lastError_.
 */
#include "wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orxc {

namespace {

constexpr std::size_t kHeaderBytes = 44;

// Low byte first, as WAV wants it on any host: 0x1234 is stored as 34 12.
void put16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

std::string reason(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

}  // namespace

WavWriter::~WavWriter() {
    if (fd_ >= 0) ::close(fd_);
}

std::string WavWriter::create(const std::string& path, int sampleRate, int channels) {
    path_ = path;
    frameBytes_ = static_cast<std::size_t>(channels) * 2;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) return reason(path, lastError_ = errno);
    uint8_t header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                    'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
    put16(header + 20, 1);  // PCM
    put16(header + 22, static_cast<uint32_t>(channels));
    put32(header + 24, static_cast<uint32_t>(sampleRate));
    put32(header + 28, static_cast<uint32_t>(sampleRate * frameBytes_));
    put16(header + 32, static_cast<uint32_t>(frameBytes_));
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    // 36 is the header less the 8 bytes of the RIFF tag and this field; the data size at 40 stays
    // zero, which matches a file without sound.
    put32(header + 4, 36);
    if (::write(fd_, header, kHeaderBytes) != static_cast<ssize_t>(kHeaderBytes)) {
        // Built before close() and unlink(), which may overwrite errno.
        std::string why = reason(path, lastError_ = errno);
        ::close(fd_);
        fd_ = -1;
        ::unlink(path.c_str());
        return why;
    }
    return std::string();
}

std::string WavWriter::append(const uint8_t* data, std::size_t bytes) {
    while (bytes > 0) {
        ssize_t n = ::write(fd_, data, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            if (n == 0) errno = ENOSPC;
            std::string why = reason(path_, lastError_ = errno);
            // A frame cut in two would shift every sample after it.
            const uint64_t whole = dataBytes_ - dataBytes_ % frameBytes_;
            // With 2-byte frames, 40001 data bytes give whole = 40000 and a file cut to 40044.
            if (whole != dataBytes_ &&
                ::ftruncate(fd_, static_cast<off_t>(kHeaderBytes + whole)) == 0) {
                dataBytes_ = whole;
            }
            return why;
        }
        dataBytes_ += static_cast<uint64_t>(n);
        data += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return std::string();
}

std::string WavWriter::finish() {
    if (fd_ < 0) return std::string();
    std::string why;
    const uint64_t whole = dataBytes_ - dataBytes_ % frameBytes_;
    uint8_t sizes[4];
    put32(sizes, static_cast<uint32_t>(36 + whole));
    if (::pwrite(fd_, sizes, 4, 4) != 4) why = reason(path_, lastError_ = errno);
    put32(sizes, static_cast<uint32_t>(whole));
    // Once a step fails the later ones are skipped, so the first reason is returned; close() still
    // runs.
    if (why.empty() && ::pwrite(fd_, sizes, 4, 40) != 4) why = reason(path_, lastError_ = errno);
    if (why.empty() && ::fsync(fd_) != 0) why = reason(path_, lastError_ = errno);
    if (::close(fd_) != 0 && why.empty()) why = reason(path_, lastError_ = errno);
    fd_ = -1;
    return why;
}

}  // namespace orxc
