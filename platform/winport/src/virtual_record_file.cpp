/*
 * Keeps a record of played blocks on disk as raw PCM in one file and a text list beside it, with
 * one line for each block. Opening replaces any earlier record, and appending writes to both files
 * and moves the offset that the next list line will give. Nothing here locks; the virtual device
 * makes its calls with its state's mutex held.
 */
#include "virtual_record_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace winport {
namespace virtual_wave {

namespace {

std::string failure(const std::string& what, const std::string& path) {
    // Reads errno, so it must run before any other call that could change it.
    return "cannot write " + what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

bool RecordFile::open(const std::string& path, std::string& cause) {
    close();
    const std::string listPath = path + kBlockListSuffix;
    // Both files are held in locals until both are open: if the list fails, the PCM file is closed
    // on return and the object stays closed.
    File pcm(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!pcm) {
        cause = failure("the record file", path);
        return false;
    }
    File list(std::fopen(listPath.c_str(), "w"), &std::fclose);
    if (!list) {
        cause = failure("the record's block list", listPath);
        return false;
    }
    std::fputs("# heard_ns offset bytes rate channels bits\n", list.get());
    std::fflush(list.get());
    pcm_ = std::move(pcm);
    list_ = std::move(list);
    path_ = path;
    offset_ = 0;
    return true;
}

void RecordFile::close() {
    pcm_.reset();
    list_.reset();
    offset_ = 0;
}

bool RecordFile::append(const Block& block, std::string& cause) {
    if (!pcm_) return true;
    const auto heardNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(block.heardFrom.time_since_epoch())
            .count();
    // Flushed block by block: the record is whole up to the last block even
    // when the program is killed.
    const bool written =
        std::fwrite(block.bytes.data(), 1, block.bytes.size(), pcm_.get()) == block.bytes.size() &&
        std::fflush(pcm_.get()) == 0 &&
        std::fprintf(list_.get(), "%" PRId64 " %" PRIu64 " %zu %u %u %u\n",
                     static_cast<int64_t>(heardNs), offset_, block.bytes.size(),
                     static_cast<unsigned>(block.format.nSamplesPerSec),
                     static_cast<unsigned>(block.format.nChannels),
                     static_cast<unsigned>(block.format.wBitsPerSample)) > 0 &&
        std::fflush(list_.get()) == 0;
    if (!written) {
        // Composed before close(), since closing the files may change errno.
        cause = failure("the record file", path_);
        close();
        return false;
    }
    // Moves only after a complete write. Blocks of 400 and 200 bytes are listed at offsets 0 and
    // 400, and the next one at 600.
    offset_ += block.bytes.size();
    return true;
}

void RecordFile::appendDiscard(std::chrono::steady_clock::time_point at) {
    if (!list_) return;
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    // Begins with # like the heading, which sets it apart from the block lines.
    std::fprintf(list_.get(), "# discarded %" PRId64 "\n", static_cast<int64_t>(ns));
    std::fflush(list_.get());
}

}  // namespace virtual_wave
}  // namespace winport
