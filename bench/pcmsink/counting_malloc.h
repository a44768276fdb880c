#pragma once
// Counts the process's heap allocations between start() and stop().

#include <cstddef>

namespace alloc_count {

struct Counts {
    long total;               // every allocation
    long at_least_threshold;  // allocations of threshold bytes or more
    long exact_size;          // allocations of exactly the watched size
};

void start(size_t threshold, size_t watched);
Counts stop();

}  // namespace alloc_count
