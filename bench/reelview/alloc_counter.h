#pragma once
// Counts heap allocations made by the calling thread while counting is on
// (malloc, calloc, realloc and, through them, operator new).

#include <cstddef>

namespace rvbench {

class AllocCounter {
public:
    AllocCounter();
    ~AllocCounter();
    size_t count() const;

private:
    size_t start_;
};

}  // namespace rvbench
