/*
 * Blocks the signals before starting the thread that collects them with sigwait; SIGUSR1 is
 * blocked as well, so that it ends the thread and not the process.
 */
#include "cancel_watch.h"

#include <pthread.h>

namespace orxrender {
namespace {

sigset_t watchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);  // the destructor's wake-up
    return set;
}

}  // namespace

CancelWatch::CancelWatch() {
    sigset_t set = watchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([this, set] {
        int sig = 0;
        while (sigwait(&set, &sig) == 0) {
            if (sig == SIGUSR1) return;
            signal_ = sig;
            cancelled_ = true;
            if (hookSet_) hook_();
        }
    });
}

CancelWatch::~CancelWatch() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
}

void CancelWatch::onCancel(std::function<void()> hook) {
    hook_ = std::move(hook);
    // Set after hook_, so the thread never calls a half-assigned function. The check below catches
    // a signal that came earlier; the hook may run more than once.
    hookSet_ = true;
    if (cancelled_) hook_();
}

}  // namespace orxrender
