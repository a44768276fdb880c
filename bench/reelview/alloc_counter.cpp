#include "alloc_counter.h"

#include <cstdlib>

// glibc's own entry points, so that the wrappers below can stand in for the
// allocator of the whole process without recursing into themselves.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
thread_local bool t_counting = false;
thread_local size_t t_allocations = 0;

inline void note() {
    if (t_counting) ++t_allocations;
}
}  // namespace

extern "C" void* malloc(size_t size) {
    note();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t n, size_t size) {
    note();
    return __libc_calloc(n, size);
}

extern "C" void* realloc(void* p, size_t size) {
    note();
    return __libc_realloc(p, size);
}

namespace rvbench {

AllocCounter::AllocCounter() : start_(t_allocations) { t_counting = true; }

AllocCounter::~AllocCounter() { t_counting = false; }

size_t AllocCounter::count() const { return t_allocations - start_; }

}  // namespace rvbench
