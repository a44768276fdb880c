#pragma once
// Host-owned copies of texts handed out as character pointers.

#include <mutex>
#include <string>
#include <unordered_set>

namespace mh {

class InternPool {
public:
    // A pointer to an equal text that stays valid for the pool's life; equal
    // texts share one copy, so repeated calls do not grow the pool.
    const char* intern(const std::string& text);

private:
    std::mutex mutex_;
    std::unordered_set<std::string> texts_;  // nodes never move: pointers stay valid
};

}  // namespace mh
