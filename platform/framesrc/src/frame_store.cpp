#include "frame_store.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ff {

namespace {

// Row and plane alignment of the copies: what FFmpeg's SIMD code expects.
size_t const kAlign = 64;

size_t alignUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// Where the planes of a copy lie in its slot.
struct Layout {
    int linesize[4] = {};
    size_t offset[4] = {};
    int planes = 0;
    size_t bytes = 0;  // the slot: every plane plus a block of padding at the end
};

bool layoutOf(AVFrame const* f, Layout* out) {
    if (f->width <= 0 || f->height <= 0 || f->format < 0 || f->hw_frames_ctx) return false;
    auto const fmt = AVPixelFormat(f->format);
    int tight[4];
    if (av_image_fill_linesizes(tight, fmt, f->width) < 0) return false;
    ptrdiff_t lines[4];
    for (int i = 0; i < 4; ++i) {
        out->linesize[i] = int(alignUp(size_t(std::max(tight[i], 0)), kAlign));
        lines[i] = out->linesize[i];
    }
    size_t sizes[4];
    if (av_image_fill_plane_sizes(sizes, fmt, f->height, lines) < 0) return false;
    size_t at = 0;
    for (int i = 0; i < 4 && sizes[i] > 0; ++i) {
        out->offset[i] = at;
        at += alignUp(sizes[i], kAlign);
        out->planes = i + 1;
    }
    out->bytes = at + kAlign;
    return out->planes > 0;
}

}  // namespace

// One mapping cut into equal slots, handed to an AVBufferPool one by one; the
// pool gives them out again as they come back and lets go of the mapping when
// it is uninitialised and the last one has come back.
struct FrameMapping {
    void* start = nullptr;  // what was mapped (or allocated), and how much
    size_t length = 0;
    uint8_t* slotsAt = nullptr;
    size_t capacity = 0;  // bytes usable from slotsAt
    size_t slotBytes = 0;
    int slots = 0;
    int handedOut = 0;        // slots made so far: by the store's copies, under the pool's lock
    uint64_t generation = 0;  // of the spare (below) when it was made
};

namespace {

using Mapping = FrameMapping;

#if defined(__linux__)
// Huge pages need an aligned range; one fault then brings in 2 MiB, not 4 KiB.
size_t const kHugePage = size_t(2) << 20;

bool mapBytes(Mapping* m, size_t bytes) {
    m->length = bytes + kHugePage;
    void* p = mmap(nullptr, m->length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    m->start = p;
    m->slotsAt = reinterpret_cast<uint8_t*>(alignUp(reinterpret_cast<uintptr_t>(p), kHugePage));
    m->capacity = bytes;
    // Only advice: without huge pages the slots work the same, just slower to fault in.
    madvise(m->slotsAt, alignUp(bytes, kHugePage), MADV_HUGEPAGE);
    return true;
}

void unmap(Mapping* m) {
    munmap(m->start, m->length);
    delete m;
}
#else
bool mapBytes(Mapping* m, size_t bytes) {
    m->length = m->capacity = bytes;
    m->start = av_malloc(bytes);
    m->slotsAt = static_cast<uint8_t*>(m->start);
    return m->start != nullptr;
}

void unmap(Mapping* m) {
    av_free(m->start);
    delete m;
}
#endif

// The mapping of a store that let go of it, kept for the next store that needs
// no more: its pages are faulted in already, which fresh memory may take as
// long as decoding a GOP to be. FrameStore::releaseSpare frees it.
struct Spare {
    std::mutex mutex;
    Mapping* mapping = nullptr;
    uint64_t generation = 0;  // mappings made before the last release are not kept
};

Spare& spare() {
    static Spare* s = new Spare;  // outlives stores destroyed during static destruction
    return *s;
}

Mapping* newMapping(size_t bytes) {
    Spare& s = spare();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.mapping && s.mapping->capacity >= bytes) return std::exchange(s.mapping, nullptr);
    }
    auto* m = new (std::nothrow) Mapping;
    if (!m) return nullptr;
    if (!mapBytes(m, bytes)) {
        delete m;
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    m->generation = s.generation;
    return m;
}

// The pool's last slot came back: the larger of it and the spare stays.
void retireMapping(void* opaque) {
    auto* m = static_cast<Mapping*>(opaque);
    Spare& s = spare();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (m->generation == s.generation && (!s.mapping || s.mapping->capacity < m->capacity))
            std::swap(m, s.mapping);
    }
    if (m) unmap(m);
}

void keepSlot(void*, uint8_t*) {}  // a slot goes with its mapping

AVBufferRef* takeSlot(void* opaque, size_t size) {
    auto* m = static_cast<Mapping*>(opaque);
    if (m->handedOut >= m->slots) return av_buffer_alloc(size);  // all out: ordinary memory
    AVBufferRef* buf = av_buffer_create(m->slotsAt + size_t(m->handedOut) * m->slotBytes, size,
                                        keepSlot, nullptr, 0);
    if (buf) ++m->handedOut;
    return buf;
}

PoolPtr makePool(size_t slotBytes, int slots, Mapping** mapping) {
    Mapping* m = newMapping(slotBytes * size_t(slots));
    if (!m) return nullptr;
    m->slotBytes = slotBytes;
    m->slots = slots;
    m->handedOut = 0;
    PoolPtr pool(av_buffer_pool_init2(slotBytes, m, takeSlot, retireMapping));
    if (!pool) retireMapping(m);
    *mapping = pool ? m : nullptr;
    return pool;
}

}  // namespace

FrameStore::~FrameStore() { prefault_.stop(); }

size_t FrameStore::bytesFor(AVFrame const* frame) {
    Layout l;
    return layoutOf(frame, &l) ? l.bytes : 0;
}

bool FrameStore::usePool(size_t slotBytes, int slots) {
    if (pool_ && slotBytes == slotBytes_ && slots == slots_) return true;
    prefault_.stop();  // before the mapping may go
    pool_ = makePool(slotBytes, slots, &mapping_);
    slotBytes_ = pool_ ? slotBytes : 0;
    slots_ = pool_ ? slots : 0;
    return pool_ != nullptr;
}

void FrameStore::prepare(AVFrame const* sample, int slots, int copies) {
    Layout l;
    if (!layoutOf(sample, &l) || !usePool(l.bytes, std::max(1, slots))) return;
    // Only slots never handed out: the others hold copies, or did and are faulted in.
    int const from = mapping_->handedOut;
    int const to = std::min(copies, mapping_->slots);
    if (to <= from) return;
    prefault_.start(mapping_->slotsAt + size_t(from) * l.bytes, size_t(to - from) * l.bytes);
}

void FrameStore::endPrepare() { prefault_.stop(); }

FramePtr FrameStore::copy(AVFrame const* src, int slots) {
    Layout l;
    if (!layoutOf(src, &l) || !usePool(l.bytes, std::max(1, slots))) return nullptr;
    if (!prefault_.leavesContents()) prefault_.wait();
    FramePtr dst = makeFrame();
    if (!dst || !(dst->buf[0] = av_buffer_pool_get(pool_.get()))) return nullptr;
    dst->format = src->format;
    dst->width = src->width;
    dst->height = src->height;
    for (int i = 0; i < l.planes; ++i) {
        dst->data[i] = dst->buf[0]->data + l.offset[i];
        dst->linesize[i] = l.linesize[i];
    }
    if (av_frame_copy(dst.get(), src) < 0 || av_frame_copy_props(dst.get(), src) < 0)
        return nullptr;
    return dst;
}

void FrameStore::release() {
    prefault_.stop();
    pool_.reset();
    mapping_ = nullptr;
    slotBytes_ = 0;
    slots_ = 0;
}

unsigned FrameStore::releaseSpare() {
    Spare& s = spare();
    Mapping* m = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.generation;
        m = std::exchange(s.mapping, nullptr);
    }
    if (!m) return 0;
    unmap(m);
    return 1;
}

}  // namespace ff
