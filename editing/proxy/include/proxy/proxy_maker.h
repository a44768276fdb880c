#pragma once
// Makes a proxy of a movie: every frame a keyframe, at most 960x540 with the
// aspect kept, every source frame once at its own time (in the source's time
// base), no sound. The file goes through the encoder library (NAME.part, renamed
// when complete), then its record is written beside it.
//
//   ProxyMaker maker;
//   maker.start(spec);                 // a worker thread at idle priority
//   Progress p = maker.progress();     // frames done / total, from any thread
//   maker.cancel();                    // from any thread; the part file is removed
//   Status s = maker.wait();
//
// makeProxy() is the same work on the calling thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "proxy/status.h"

namespace orxa::proxy {

inline constexpr int kProxyMaxWidth = 960;
inline constexpr int kProxyMaxHeight = 540;

// The encoder library's presets for proxies. Intra-only H.264 without CABAC or
// the loop filter decodes faster per frame at 960x540 than MJPEG, and is smaller
// (bench/proxy/proxy_bench prints both).
inline constexpr char kMjpegPreset[] = "proxy-mjpeg";
inline constexpr char kH264IntraPreset[] = "proxy-h264";
inline constexpr char const* kDefaultProxyPreset = kH264IntraPreset;

struct Progress {
    int64_t done = 0;   // frames written
    int64_t total = 0;  // frames in the source (0 while unknown; an estimate without an index)
};

struct MakeSpec {
    std::string source;
    std::string target;  // an .mp4 path; written as target.part and renamed
    std::string record;  // the record's path (see proxy_record.h)
    std::string preset = kDefaultProxyPreset;
    bool background = true;  // the worker runs at idle priority (SCHED_IDLE, else nice 19)
    // Called on the maker's thread after each frame (and once at the end).
    std::function<void(Progress)> onProgress;
};

// The work itself, on the calling thread; `cancel` is read before every frame.
Status makeProxy(MakeSpec const& spec, std::atomic<bool> const& cancel,
                 std::atomic<int64_t>* done = nullptr, std::atomic<int64_t>* total = nullptr);

class ProxyMaker {
public:
    ProxyMaker();
    ~ProxyMaker();  // cancels a proxy under way and waits for the thread
    ProxyMaker(ProxyMaker const&) = delete;
    ProxyMaker& operator=(ProxyMaker const&) = delete;

    // Busy while one is under way (call wait() first).
    Status start(MakeSpec spec);
    void cancel();
    bool running() const;
    Progress progress() const;
    // Waits for the worker; the result of the last start (Ok before any).
    Status wait();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orxa::proxy
