#include "prefault.h"

#include <algorithm>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ff {

namespace {

// Pages asked for at a time: a stop waits for one such piece at most.
size_t const kPiece = size_t(2) << 20;
size_t const kPage = 4096;  // or a divisor of the page size: every page gets touched

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// Linux 5.14 and later; older kernels refuse the advice (EINVAL).
bool kernelPopulates() {
    static bool const works = [] {
        long const page = sysconf(_SC_PAGESIZE);
        void* p =
            mmap(nullptr, size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
        bool const ok = madvise(p, size_t(page), MADV_POPULATE_WRITE) == 0;
        munmap(p, size_t(page));
        return ok;
    }();
    return works;
}

void populate(uint8_t* begin, size_t bytes) {
    // A failure leaves the pages to be faulted in when written, as without this.
    madvise(begin, bytes, MADV_POPULATE_WRITE);
}
#else
bool kernelPopulates() { return false; }
void populate(uint8_t*, size_t) {}
#endif

// Writes every page's first byte back as it was: the page is faulted in for
// writing, its contents stay.
void touch(uint8_t* begin, size_t bytes) {
    for (size_t at = 0; at < bytes; at += kPage) {
        volatile uint8_t* p = begin + at;
        *p = *p;
    }
}

}  // namespace

Prefault::~Prefault() { stop(); }

bool Prefault::leavesContents() { return kernelPopulates(); }

void Prefault::start(uint8_t* begin, size_t bytes) {
    stop();
    if (!begin || bytes == 0) return;
    // From the start of its page: the kernel takes whole pages only.
    auto const from = reinterpret_cast<uintptr_t>(begin) / kPage * kPage;
    uint8_t* const at0 = reinterpret_cast<uint8_t*>(from);
    size_t const length = reinterpret_cast<uintptr_t>(begin) + bytes - from;
    stop_.store(false, std::memory_order_relaxed);
    bool const byKernel = kernelPopulates();
    try {
        thread_ = std::thread([this, at0, length, byKernel] {
            for (size_t at = 0; at < length && !stop_.load(std::memory_order_relaxed);
                 at += kPiece) {
                size_t const n = std::min(kPiece, length - at);
                if (byKernel)
                    populate(at0 + at, n);
                else
                    touch(at0 + at, n);
            }
        });
    } catch (std::system_error const&) {
        // No thread to be had: the writer faults the pages in, as without this.
    }
}

void Prefault::wait() {
    if (thread_.joinable()) thread_.join();
}

void Prefault::stop() {
    stop_.store(true, std::memory_order_relaxed);
    wait();
}

}  // namespace ff
