#include "image_decoder_pool.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace ff {

namespace {

// A couple per movie serve concurrent callers; more would only hold memory.
size_t const kIdlePerMovie = 2;
// Movies whose idle decoders are kept without a call to mem_collection:
// bounded so that thumbnailing many files does not hold their decoder threads.
size_t const kIdleMovies = 4;

struct Idle {
    std::vector<std::unique_ptr<FFDecoder>> decoders;
    uint64_t lastUse = 0;
};

struct Pool {
    std::mutex mutex;
    std::map<MovieCtx const*, Idle> byMovie;  // movie contexts live until the process ends
    uint64_t clock = 0;
};

Pool& pool() {
    static Pool* p = new Pool;  // never destroyed: callers may still return decoders at exit
    return *p;
}

using Decoders = std::vector<std::unique_ptr<FFDecoder>>;

// Moves the idle decoders of all but the `keep` movies used last into `out`,
// to be closed after the lock is released (closing joins a worker thread).
void releaseLocked(Pool& p, size_t keep, Decoders* out) {
    std::vector<std::map<MovieCtx const*, Idle>::iterator> used;
    for (auto it = p.byMovie.begin(); it != p.byMovie.end(); ++it)
        if (!it->second.decoders.empty()) used.push_back(it);
    if (used.size() <= keep) return;
    std::sort(used.begin(), used.end(),
              [](auto a, auto b) { return a->second.lastUse > b->second.lastUse; });
    for (size_t i = keep; i < used.size(); ++i) {
        for (auto& d : used[i]->second.decoders) out->push_back(std::move(d));
        p.byMovie.erase(used[i]);
    }
}

}  // namespace

std::unique_ptr<FFDecoder> takeImageDecoder(MovieCtx const* movie) {
    if (!movie || movie->videoCount_ == 0) return nullptr;
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        auto it = p.byMovie.find(movie);
        if (it != p.byMovie.end() && !it->second.decoders.empty()) {
            it->second.lastUse = ++p.clock;
            auto d = std::move(it->second.decoders.back());
            it->second.decoders.pop_back();
            return d;
        }
    }
    // Opened without the lock: probing the codec takes time.
    auto d = std::make_unique<FFDecoder>();
    if (!d->open(movie->streams_[movie->videoIndex_[0]])) return nullptr;
    return d;
}

void returnImageDecoder(MovieCtx const* movie, std::unique_ptr<FFDecoder> decoder) {
    if (!movie || !decoder) return;
    Decoders released;  // declared before the lock: closed after it is released
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    Idle& idle = p.byMovie[movie];
    idle.lastUse = ++p.clock;
    if (idle.decoders.size() < kIdlePerMovie)
        idle.decoders.push_back(std::move(decoder));
    else
        released.push_back(std::move(decoder));
    releaseLocked(p, kIdleMovies, &released);
}

unsigned releaseIdleImageDecoders(size_t keepMovies) {
    Decoders released;
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    releaseLocked(p, keepMovies, &released);
    return unsigned(released.size());
}

}  // namespace ff
