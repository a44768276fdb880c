#pragma once
// Where a library's diagnostic lines go: to the sink that a host installed,
// or, without one, wherever the library's own fallback writes them (standard
// error). framesrc (FFmpeg's lines), winport (its device notes) and pcmsink
// (its own lines) each keep one route; a host adapter then writes the lines
// into its log (see mh/library_log.h).

#include <mutex>
#include <utility>

namespace lineroute {

// Sink: a plain function pointer whose last parameter is the context given
// with it, e.g. void (*)(Kind kind, const char* line, void* context).
// Mutex: std::recursive_mutex where a sink's own work may write another line
// of the same library (FFmpeg logging from inside the host's log call).
template <typename Sink, typename Mutex = std::mutex>
class LineRoute {
public:
    // Sends every later line to `sink`; null sends them to the fallback again.
    // Once this returns the previous sink is not running and is not called
    // again.
    void install(Sink sink, void* context) {
        std::lock_guard<Mutex> lock(mutex_);
        sink_ = sink;
        context_ = context;
    }

    // Hands one line to the sink as sink(args..., context), or runs
    // fallback() when none is installed. One line at a time.
    template <typename Fallback, typename... Args>
    void deliver(Fallback&& fallback, Args&&... args) {
        std::lock_guard<Mutex> lock(mutex_);
        if (sink_) {
            sink_(std::forward<Args>(args)..., context_);
        } else {
            fallback();
        }
    }

private:
    Mutex mutex_;  // held while a line is handed out; guards sink_ and context_
    Sink sink_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace lineroute
