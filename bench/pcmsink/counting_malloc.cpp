// A counting allocator for the whole process: malloc, calloc and realloc are
// interposed (operator new and new[] reach them too), and while counting is
// on every allocation is tallied by size.
#include "counting_malloc.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);

MallocFn real_malloc;
CallocFn real_calloc;
ReallocFn real_realloc;
FreeFn real_free;

// dlsym may allocate before the real functions are known: serve it from here.
alignas(std::max_align_t) char bootstrap[8192];
size_t bootstrap_used;
bool resolving;

// True for a block inside the static array. Such a block must never reach the real free or
// realloc, which know nothing of it.
bool from_bootstrap(void* p) {
    return p >= static_cast<void*>(bootstrap) &&
           p < static_cast<void*>(bootstrap + sizeof bootstrap);
}

// Hands out the array front to back and takes nothing back. Sizes round up to 16 so that the next
// block stays aligned: a request for 20 bytes uses 32. Returns null once the array is full.
void* bootstrap_alloc(size_t n) {
    n = (n + 15) & ~size_t(15);
    if (bootstrap_used + n > sizeof bootstrap) return nullptr;
    void* p = bootstrap + bootstrap_used;
    bootstrap_used += n;
    return p;
}

void resolve() {
    // `resolving` stops the recursion when dlsym itself allocates: the nested call returns here
    // and its caller falls back to the bootstrap array.
    if (real_malloc || resolving) return;
    resolving = true;
    real_calloc = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    real_realloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    real_free = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    // Looked up last because real_malloc is what marks the work as done; the other three are set
    // by then.
    real_malloc = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    resolving = false;
}

std::atomic<bool> counting{false};
std::atomic<long> total{0};
std::atomic<long> at_least_threshold{0};
std::atomic<long> exact_size{0};
size_t threshold_bytes = 1024;
size_t watched_bytes = 0;

// Goes by the requested size, before the real call is made. The tallies overlap: after start(1024,
// 10240), a request for 10240 bytes raises all three, one for 2000 only the total and the
// threshold count.
void tally(size_t n) {
    if (!counting.load(std::memory_order_relaxed)) return;
    total.fetch_add(1, std::memory_order_relaxed);
    if (n >= threshold_bytes) at_least_threshold.fetch_add(1, std::memory_order_relaxed);
    if (n == watched_bytes) exact_size.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
    resolve();
    if (!real_malloc) return bootstrap_alloc(n);
    tally(n);
    return real_malloc(n);
}

void* calloc(size_t count, size_t n) {
    resolve();
    if (!real_calloc) {
        void* p = bootstrap_alloc(count * n);
        if (p) memset(p, 0, count * n);
        return p;
    }
    tally(count * n);
    return real_calloc(count, n);
}

void* realloc(void* p, size_t n) {
    resolve();
    if (from_bootstrap(p) || !real_realloc) {
        // The new block comes from malloc above, which does the tallying for this path.
        void* fresh = malloc(n);
        if (fresh && p) memcpy(fresh, p, n);  // bootstrap blocks are never large
        return fresh;
    }
    tally(n);
    return real_realloc(p, n);
}

void free(void* p) {
    if (!p || from_bootstrap(p)) return;
    resolve();
    if (real_free) real_free(p);
}

}  // extern "C"

namespace alloc_count {

void start(size_t threshold, size_t watched) {
    threshold_bytes = threshold;
    watched_bytes = watched;
    total = 0;
    at_least_threshold = 0;
    exact_size = 0;
    // Switched on last, after the limits are set and the counters cleared.
    counting = true;
}

Counts stop() {
    counting = false;
    return Counts{total.load(), at_least_threshold.load(), exact_size.load()};
}

}  // namespace alloc_count
