#pragma once
// One thread at background priority that runs jobs newest first: what the
// timeline asks for last is what is on screen now, and what scrolled away
// meanwhile waits. The destructor drops the jobs not started, tells a running
// one to stop (`stopping`) and joins.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace trackdesk {

class BackgroundJobs {
public:
    using Job = std::function<void(const std::atomic<bool>& stopping)>;

    BackgroundJobs();
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    void post(Job job);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;  // guarded by mutex_; the newest at the back
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace trackdesk
