/*
 * Keeps one process-wide, mutex-guarded countdown of bytes, which is armed or cleared on request
 * and charged by admitCapturedBytes until the simulated disconnection falls due.
 */
#include "wave_in_faults.h"

#include <winport/wave_in_faults.h>

#include <mutex>

namespace winport {

namespace {

struct Pending {
    std::mutex mutex;
    bool armed = false;      // guarded by mutex
    uint64_t bytesLeft = 0;  // guarded by mutex
};

Pending& pending() {
    static Pending p;
    return p;
}

}  // namespace

namespace wave_in_faults {

void disconnectAfter(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(pending().mutex);
    pending().armed = true;
    pending().bytesLeft = bytes;
}

void clear() {
    std::lock_guard<std::mutex> lock(pending().mutex);
    pending().armed = false;
}

}  // namespace wave_in_faults

bool admitCapturedBytes(std::size_t& bytes) {
    Pending& p = pending();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.armed) return true;
    if (bytes < p.bytesLeft) {
        p.bytesLeft -= bytes;
        return true;
    }
    // With 100 bytes armed and two chunks of 60, the first leaves 40 and the second is cut to 40.
    // Disarming here makes the disconnection happen once.
    bytes = static_cast<std::size_t>(p.bytesLeft);
    p.armed = false;
    return false;
}

}  // namespace winport
