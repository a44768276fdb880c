/*
 * A mutex-guarded queue feeds one worker thread, woken through a condition variable by post and
 * the destructor.
 */
#include "background_jobs.h"

#include "background_priority.h"

namespace trackdesk {

BackgroundJobs::BackgroundJobs() : thread_(&BackgroundJobs::run, this) {}

BackgroundJobs::~BackgroundJobs() {
    {
        // Setting the flag under the lock keeps the worker from testing it, missing the
        // notification and sleeping on, which would hang join.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void BackgroundJobs::post(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void BackgroundJobs::run() {
    yieldToInteractiveWork();
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.back());
            jobs_.pop_back();
        }
        // Runs outside the lock, so a long job does not hold up post.
        job(stopping_);
    }
}

}  // namespace trackdesk
