#include "back_cache.h"

#include <algorithm>
#include <set>

namespace ff {

namespace {

// Every live cache, so that mem_collection can empty them.
struct Registry {
    std::mutex mutex;  // taken before a cache's own mutex, never after
    std::set<BackCache*> caches;
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives caches destroyed during static destruction
    return *r;
}

size_t bytesOf(AVFrame const* f) {
    size_t n = 0;
    for (AVBufferRef* b : f->buf)
        if (b) n += b->size;
    for (int i = 0; i < f->nb_extended_buf; ++i) n += f->extended_buf[i]->size;
    return n;
}

// What keeping `f` takes: the store's copy, or the decoder's buffers when it cannot copy it.
size_t keptBytes(AVFrame const* f) {
    size_t const copy = FrameStore::bytesFor(f);
    return copy > 0 ? copy : bytesOf(f);
}

}  // namespace

BackCache::BackCache(size_t maxBytes) : max_(maxBytes) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.caches.insert(this);
}

BackCache::~BackCache() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.caches.erase(this);
}

unsigned BackCache::releaseLocked(std::deque<Entry>* out) {
    unsigned const n = unsigned(run_.size());
    out->swap(run_);
    run_.clear();
    bytes_ = 0;
    return n;
}

void BackCache::clear() {
    std::deque<Entry> gone;  // freed after the lock: frames go back to the decoder's pool
    std::lock_guard<std::mutex> lock(mutex_);
    releaseLocked(&gone);
}

// The store's copy, or failing that (a picture it cannot copy, no memory) a
// new reference to the decoder's own buffer.
FramePtr BackCache::keep(AVFrame const* frame, size_t bytes) {
    if (FramePtr copy = store_.copy(frame, countLocked(bytes))) return copy;
    return FramePtr(av_frame_clone(frame));
}

void BackCache::append(AVFrame const* frame, int64_t pts, uint64_t serial) {
    std::deque<Entry> gone;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!run_.empty() && pts <= run_.back().pts) releaseLocked(&gone);
    // Room first (freed here, under the lock), so that the copy can take the
    // slot of the frame it replaces.
    size_t const need = keptBytes(frame);
    while (!run_.empty() && bytes_ + need > max_) {
        bytes_ -= run_.front().bytes;
        run_.pop_front();
    }
    FramePtr kept = keep(frame, need);
    if (!kept) {  // out of memory: a run with this frame missing would give a wrong one
        releaseLocked(&gone);
        return;
    }
    size_t const bytes = bytesOf(kept.get());
    run_.push_back(Entry{std::move(kept), pts, serial, bytes});
    bytes_ += bytes;
    peak_ = std::max(peak_, bytes_);
}

void BackCache::prepare(AVFrame const* sample, int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t const each = keptBytes(sample);
    int const slots = countLocked(each);
    // The same slot count as the copies ask for (keep), so they find this mapping.
    store_.prepare(sample, slots, std::min(frames, slots));
}

void BackCache::endFill() {
    std::lock_guard<std::mutex> lock(mutex_);
    store_.endPrepare();
}

bool BackCache::find(int64_t target, Found* out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (run_.empty() || target < run_.front().pts || target > run_.back().pts) return false;
    auto it = std::upper_bound(run_.begin(), run_.end(), target,
                               [](int64_t t, Entry const& e) { return t < e.pts; });
    Entry const& e = *(it - 1);
    FramePtr ref(av_frame_clone(e.frame.get()));
    if (!ref) return false;
    out->frame = std::move(ref);
    out->pts = e.pts;
    out->serial = e.serial;
    return true;
}

int BackCache::countLocked(size_t each) const {
    return int(std::max<size_t>(1, std::min<size_t>(max_ / std::max<size_t>(1, each), 1 << 20)));
}

int BackCache::framesToKeep(AVFrame const* sample, int64_t target) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int const all = countLocked(keptBytes(sample));
    bool const walkGoesOn = !run_.empty() && target < run_.front().pts;
    return walkGoesOn ? all : std::max(1, all / 2);
}

void BackCache::setBound(size_t maxBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    max_ = maxBytes;
}

size_t BackCache::bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

size_t BackCache::peakBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return peak_;
}

unsigned BackCache::releaseAll() {
    std::deque<std::deque<Entry>> gone;
    unsigned n = 0;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (BackCache* c : r.caches) {
            std::lock_guard<std::mutex> cacheLock(c->mutex_);
            gone.emplace_back();
            n += c->releaseLocked(&gone.back());
            c->store_.release();
        }
    }
    // Before the frames in `gone` are freed: their mappings are unmapped then, not kept.
    return n + FrameStore::releaseSpare();
}

}  // namespace ff
