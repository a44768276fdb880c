/*
 * Runs makeProxy() on one worker thread at a time. The cancel flag, the running flag and the
 * counters are atomics shared with that thread, while the final status passes through a mutex. The
 * worker is joined by the next start(), by wait() or by the destructor.
 */
#include "proxy/proxy_maker.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace orxa::proxy {

namespace {

// This thread only (Linux keeps priorities per thread); the decoder's and
// encoder's own threads, started from it, inherit them.
void lowerThisThread() {
    pid_t const self = pid_t(syscall(SYS_gettid));
    sched_param param{};
    // Where the idle scheduling class is refused, the lowest ordinary priority is used.
    if (sched_setscheduler(self, SCHED_IDLE, &param) != 0) setpriority(PRIO_PROCESS, self, 19);
}

}  // namespace

struct ProxyMaker::Impl {
    std::thread worker;
    std::atomic<bool> cancel{false};
    std::atomic<bool> running{false};
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};
    std::mutex mutex;
    Status result;

    void join() {
        if (worker.joinable()) worker.join();
    }
};

ProxyMaker::ProxyMaker() : impl_(std::make_unique<Impl>()) {}

ProxyMaker::~ProxyMaker() {
    // Cancelled first, or the join would last until the whole proxy is made. The join must come
    // before impl_ goes, as the worker refers to it.
    cancel();
    impl_->join();
}

Status ProxyMaker::start(MakeSpec spec) {
    Impl& d = *impl_;
    if (d.running.load()) return Status::failure(StatusCode::Busy, "a proxy is being made already");
    // A worker that has ended is still joinable, and assigning over a joinable std::thread ends
    // the program.
    d.join();
    d.cancel = false;
    d.done = 0;
    d.total = 0;
    // Set before the thread exists: set afterwards, it could overwrite the false of a worker that
    // ended quickly.
    d.running = true;
    d.worker = std::thread([&d, spec = std::move(spec)] {
        if (spec.background) lowerThisThread();
        Status s = makeProxy(spec, d.cancel, &d.done, &d.total);
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            d.result = std::move(s);
        }
        // Cleared after the result is stored, so whoever sees false finds the new status in place.
        d.running = false;
    });
    return {};
}

void ProxyMaker::cancel() { impl_->cancel = true; }

bool ProxyMaker::running() const { return impl_->running.load(); }

Progress ProxyMaker::progress() const {
    int64_t const done = impl_->done.load();
    return Progress{done, std::max(impl_->total.load(), done)};
}

Status ProxyMaker::wait() {
    impl_->join();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->result;
}

}  // namespace orxa::proxy
