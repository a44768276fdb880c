#pragma once
// Faults in a range of memory on a thread of its own, so that whoever writes
// into it later does not stop for the page faults. Fresh memory of a virtual
// machine costs about as much to fault in as decoding into it; faulted in
// beside the decode, it costs the writer nothing.
//
// Where the kernel can fault pages in without touching them
// (MADV_POPULATE_WRITE), the memory may be written while the thread runs.
// Elsewhere the thread writes one byte of every page, and writers wait() first.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace ff {

class Prefault {
public:
    // How the pages are faulted in: by the kernel where it can, or by touching
    // them (what kernels before 5.14 leave; tests ask for it to check it).
    enum class Method { Best, Touch };
    explicit Prefault(Method method = Method::Best);
    ~Prefault();  // stop()
    Prefault(Prefault const&) = delete;
    Prefault& operator=(Prefault const&) = delete;

    // Faults in [begin, begin + bytes) for writing, from its end backwards (a
    // writer starts at the front), after stopping a run still going.
    void start(uint8_t* begin, size_t bytes);

    // Returns once the range is faulted in (and the thread gone).
    void wait();

    // Gives up on the rest of the range and returns once the thread is gone:
    // before the memory is unmapped.
    void stop();

    // True when the memory may be written while the thread runs.
    bool leavesContents() const;

private:
    bool const byKernel_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace ff
