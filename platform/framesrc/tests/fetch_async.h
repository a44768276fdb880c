#pragma once
// One asynchronous video request, waited for with a deadline.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "ff/decoder.h"

namespace fstest {

// The frame the callback received; *arrived tells whether it came within a minute.
inline std::shared_ptr<ff::VFrameCtx> fetchAsync(ff::FFDecoder& dec,
                                                 ff::RequireVideoFrame const& req, bool* arrived) {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::shared_ptr<ff::VFrameCtx> got;
    dec.getVideoFrameAsync(req, [&](std::shared_ptr<ff::VFrameCtx> f) {
        std::lock_guard<std::mutex> lock(m);
        got = std::move(f);
        done = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    *arrived = cv.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
    return got;
}

}  // namespace fstest
