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

// Writes one byte of every page in [from, to) back as it was: the page is
// faulted in for writing, its contents stay. `from` may lie inside a page.
void touch(uint8_t* from, uint8_t* to) {
    for (uint8_t* p = from; p < to;
         p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) / kPage + 1) * kPage)) {
        volatile uint8_t* v = p;
        *v = *v;
    }
}

}  // namespace

Prefault::Prefault(Method method) : byKernel_(method == Method::Best && kernelPopulates()) {}

Prefault::~Prefault() { stop(); }

bool Prefault::leavesContents() const { return byKernel_; }

void Prefault::start(uint8_t* begin, size_t bytes) {
    stop();
    if (!begin || bytes == 0) return;
    // Whole pages: the kernel takes nothing else.
    auto const from = reinterpret_cast<uintptr_t>(begin) / kPage * kPage;
    uint8_t* const at0 = reinterpret_cast<uint8_t*>(from);
    size_t const length =
        (reinterpret_cast<uintptr_t>(begin) + bytes - from + kPage - 1) / kPage * kPage;
    stop_.store(false, std::memory_order_relaxed);
    try {
        // From the end backwards: a writer that starts at the front before the
        // thread is done faults in pages of its own, not the ones the thread
        // is busy with, until the two meet. Touches stay inside the range
        // asked for: it need not be whole pages of its own.
        uint8_t* const last = begin + bytes;
        thread_ = std::thread([this, at0, length, begin, last] {
            for (size_t end = length; end > 0 && !stop_.load(std::memory_order_relaxed);) {
                size_t const n = std::min(kPiece, end);
                end -= n;
                if (byKernel_)
                    populate(at0 + end, n);
                else
                    touch(std::max(at0 + end, begin), std::min(at0 + end + n, last));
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
