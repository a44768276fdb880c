#pragma once
// The picture readers of the project's sources: a few per file, so that a cut
// to another place of the same file (the usual cut) does not send the reader
// of the clip playing now on a seek. prepare() makes a reader ready at a
// clip's in-point ahead of time, on a thread of its own: opened, sought and
// decoded up to that frame, so that the cut itself costs one frame like any
// other, even into the middle of a long group of pictures.
//
// frameAt() is called from one thread (the renderer's); prepare() from the
// same one. A reader being prepared is the preparing thread's alone.
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "video_reader.h"

namespace orxr {

class ReaderPool {
public:
    // Readers one file may have: the clip playing, the next one and one spare.
    static constexpr size_t kReadersPerFile = 3;

    ReaderPool() = default;
    ~ReaderPool();
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    // Opens the first reader of `path` at once, so that a bad file is named here.
    Status add(const std::string& path);
    bool contains(const std::string& path) const;
    const VideoInfo& info(const std::string& path) const;

    // The picture at `time` (as VideoReader::frameAt) from the reader that gets
    // there by decoding on; a reader being made ready for it is waited for;
    // otherwise the reader used longest ago seeks. `instance` > 0: the
    // further clips of the file on show at once (a transition between two
    // parts of one movie) each read with a reader of their own.
    Status frameAt(const std::string& path, SourceTime time, const AVFrame** out,
                   size_t instance = 0);
    // Makes a reader of `path` ready at `time` on the preparing thread, unless
    // one gets there by decoding on already. Never takes the reader used last.
    void prepare(const std::string& path, SourceTime time);
    // Readers made ready so far (a test's and a benchmark's figure).
    int64_t prepared() const;

    int64_t seeks() const;

private:
    struct Slot {
        std::unique_ptr<VideoReader> reader;  // null until the preparing thread opens it
        bool busy = false;                    // in use outside the lock
        bool preparing = false;
        SourceTime target;  // what it is being made ready for, while preparing
        uint64_t used = 0;  // when it last answered or was made ready
    };
    struct Job {
        std::string path;
        SourceTime time;
    };
    using Slots = std::vector<std::unique_ptr<Slot>>;

    // The idle slot that reaches `time` by decoding on, fewest frames away,
    // and no more than maxFrames.
    static Slot* reaching(const Slots& slots, SourceTime time, int64_t maxFrames = INT64_MAX);
    // Whether a slot being prepared will answer `time` soon.
    static bool preparingFor(const Slots& slots, SourceTime time);
    void run();
    bool prepareOne(const Job& job);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_: the slots (a busy one's reader belongs to whoever set busy).
    std::map<std::string, Slots> files_;
    std::deque<Job> jobs_;  // guarded by mutex_
    bool quit_ = false;     // guarded by mutex_
    uint64_t tick_ = 0;     // guarded by mutex_
    int64_t prepared_ = 0;  // guarded by mutex_
    std::thread thread_;    // started by the first prepare()
    // The renderer's thread only: the readers of further clips seen at once.
    std::map<std::pair<std::string, size_t>, std::unique_ptr<VideoReader>> others_;
};

}  // namespace orxr
