#include "reader_pool.h"

#include <algorithm>

namespace orxr {
namespace {

// A reader made ready at `target` answers `time` when it lies this close after it.
constexpr int64_t kNearSeconds = 2;
// A reader this few frames before a time is ready for it: more would be a
// burst of decoding at the cut.
constexpr int64_t kReadyFrames = 1;

// Whether `time` lies at or up to `units` after `target`.
bool within(SourceTime target, SourceTime time, int64_t units) {
    if (target.rate != time.rate) return false;
    const int64_t after = time.value - target.value;
    return after >= 0 && after <= units;
}

bool near(SourceTime target, SourceTime time) {
    return within(target, time, kNearSeconds * time.rate.num / std::max<int64_t>(1, time.rate.den));
}

}  // namespace

ReaderPool::~ReaderPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

Status ReaderPool::add(const std::string& path) {
    auto reader = std::make_unique<VideoReader>();
    Status s = reader->open(path);
    if (!s.ok()) return s;
    auto slot = std::make_unique<Slot>();
    slot->reader = std::move(reader);
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path].push_back(std::move(slot));
    return Status::success();
}

bool ReaderPool::contains(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.count(path) > 0;
}

const VideoInfo& ReaderPool::info(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The first slot is opened by add() and never handed to the preparing
    // thread before it has answered a frame, so its info is settled.
    return files_.at(path).front()->reader->info();
}

int64_t ReaderPool::seeks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t total = 0;
    for (const auto& [key, reader] : others_) total += reader->seeks();
    for (const auto& [path, slots] : files_) {
        for (const auto& slot : slots) {
            if (slot->reader && !slot->busy) total += slot->reader->seeks();
        }
    }
    return total;
}

int64_t ReaderPool::prepared() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return prepared_;
}

ReaderPool::Slot* ReaderPool::reaching(const Slots& slots, SourceTime time, int64_t maxFrames) {
    Slot* best = nullptr;
    int64_t fewest = 0;
    for (const auto& slot : slots) {
        if (slot->busy || !slot->reader) continue;
        const int64_t frames = slot->reader->framesToReach(time);
        if (frames >= 0 && frames <= maxFrames && (!best || frames < fewest)) {
            best = slot.get();
            fewest = frames;
        }
    }
    return best;
}

bool ReaderPool::preparingFor(const Slots& slots, SourceTime time) {
    return std::any_of(slots.begin(), slots.end(), [&](const std::unique_ptr<Slot>& slot) {
        return slot->preparing && near(slot->target, time);
    });
}

Status ReaderPool::frameAt(const std::string& path, SourceTime time, const AVFrame** out,
                           size_t instance) {
    if (instance > 0) {
        auto& other = others_[{path, instance}];
        if (!other) {
            auto reader = std::make_unique<VideoReader>();
            if (Status s = reader->open(path); !s.ok()) return s;
            other = std::move(reader);
        }
        return other->frameAt(time, out);
    }
    Slot* chosen = nullptr;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Slots& slots = files_.at(path);
        // A job for this very frame not yet begun is done here instead, by the
        // same decode; one for a later cut stays.
        jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                                   [&](const Job& j) {
                                       return j.path == path && within(j.time, time, kReadyFrames);
                                   }),
                    jobs_.end());
        for (;;) {
            chosen = reaching(slots, time);
            if (chosen) break;
            if (preparingFor(slots, time)) {
                // Already decoding towards it: waiting costs less than a second decode.
                changed_.wait(lock);
                continue;
            }
            for (const auto& slot : slots) {
                if (slot->busy || !slot->reader) continue;
                if (!chosen || slot->used < chosen->used) chosen = slot.get();
            }
            if (chosen) break;
            changed_.wait(lock);  // every reader is being prepared: one is free soon
        }
        chosen->busy = true;
    }
    Status s = chosen->reader->frameAt(time, out);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        chosen->busy = false;
        chosen->used = ++tick_;
    }
    changed_.notify_all();
    return s;
}

void ReaderPool::prepare(const std::string& path, SourceTime time) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = files_.find(path);
        if (it == files_.end() || quit_) return;
        if (reaching(it->second, time, kReadyFrames) || preparingFor(it->second, time)) return;
        jobs_.push_back(Job{path, time});
        if (!thread_.joinable()) thread_ = std::thread(&ReaderPool::run, this);
    }
    changed_.notify_all();
}

void ReaderPool::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
            if (quit_) return;
            job = jobs_.front();
            jobs_.pop_front();
        }
        prepareOne(job);
    }
}

bool ReaderPool::prepareOne(const Job& job) {
    Slot* slot = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slots& slots = files_.at(job.path);
        if (reaching(slots, job.time, kReadyFrames)) return false;
        // The reader that answered last plays the clip now: never that one.
        Slot* last = nullptr;
        for (const auto& s : slots) {
            if (!last || s->used > last->used) last = s.get();
        }
        if (slots.size() < kReadersPerFile) {
            slots.push_back(std::make_unique<Slot>());
            slot = slots.back().get();
        } else {
            for (const auto& s : slots) {
                if (s.get() == last || s->busy) continue;
                if (!slot || s->used < slot->used) slot = s.get();
            }
        }
        if (!slot) return false;
        slot->busy = slot->preparing = true;
        slot->target = job.time;
    }
    Status s = Status::success();
    if (!slot->reader) {
        auto reader = std::make_unique<VideoReader>();
        s = reader->open(job.path);
        if (s.ok()) slot->reader = std::move(reader);
    }
    if (s.ok()) {
        const AVFrame* frame = nullptr;
        s = slot->reader->frameAt(job.time, &frame);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slot->busy = slot->preparing = false;
        slot->used = ++tick_;
        if (s.ok()) ++prepared_;
    }
    // A failure here is met again, and reported, when the renderer asks for the frame.
    changed_.notify_all();
    return s.ok();
}

}  // namespace orxr
