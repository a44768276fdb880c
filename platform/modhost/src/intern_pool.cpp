/*
 * Deduplicates strings under a mutex and hands out pointers into its set.
 */
#include "intern_pool.h"

namespace mh {

const char* InternPool::intern(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_.insert(text).first->c_str();
}

}  // namespace mh
