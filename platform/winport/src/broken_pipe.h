// Threads that write to a device (or close one, which may write) must see a
// pipe whose reader has gone as EPIPE, not be ended by SIGPIPE.
#pragma once

#include <signal.h>

namespace winport {

// Blocks SIGPIPE on the calling thread: the signal goes to the thread that
// writes.
inline void blockBrokenPipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace winport
