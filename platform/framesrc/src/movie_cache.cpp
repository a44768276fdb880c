#include "movie_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "demux.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace ff {

namespace {

// What identifies the contents of a path: a file replaced on disk is probed again.
struct FileStamp {
    int64_t size = -1;
    int64_t mtimeNs = 0;
    bool operator==(FileStamp const& o) const { return size == o.size && mtimeNs == o.mtimeNs; }
};

FileStamp stampOf(char const* path) {
    struct stat st;
    if (::stat(path, &st) != 0) return {};
    return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct Entry {
    std::unique_ptr<MovieCtx> movie;
    std::vector<std::unique_ptr<StreamCtx>> streams;
    FileStamp stamp;
    FormatPtr demuxer;  // left open by probing, until someone takes it
    uint64_t lastUse = 0;
};

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Entry>> byPath;
    std::map<MovieCtx const*, std::shared_ptr<Entry>> byMovie;  // every context ever handed out
    uint64_t clock = 0;
};

// Demuxers kept without a call to mem_collection: enough for a movie that is
// being opened, bounded so that listing many files does not hold their handles.
size_t const kIdleDemuxers = 8;

Cache& cache() {
    static Cache* c = new Cache;  // never destroyed: contexts stay valid until the process ends
    return *c;
}

Rational toRational(AVRational r) { return Rational{r.num, r.den}; }

std::shared_ptr<Entry> describe(std::string const& path, FormatPtr fmt, FileStamp stamp) {
    auto e = std::make_shared<Entry>();
    e->movie = std::make_unique<MovieCtx>();
    MovieCtx& m = *e->movie;
    m.path_ = path;
    m.duration_ = fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0 ? fmt->duration : 0;
    unsigned const n = std::min(fmt->nb_streams, unsigned(kMaxStreams));
    for (unsigned i = 0; i < n; ++i) {
        AVStream const* st = fmt->streams[i];
        AVCodecParameters const* par = st->codecpar;
        auto s = std::make_unique<StreamCtx>();
        s->index_ = int(i);
        s->movie_ = &m;
        s->timeBase_ = toRational(st->time_base);
        s->codec_ = avcodec_get_name(par->codec_id);
        s->duration_ = st->duration != AV_NOPTS_VALUE && st->duration > 0
                           ? st->duration
                           : av_rescale_q(m.duration_, AV_TIME_BASE_Q, st->time_base);
        if (isMovieVideo(st)) {
            s->type_ = MediaType_Video;
            bool const turned = streamRotation(st) % 180 != 0;
            s->width_ = turned ? par->height : par->width;
            s->height_ = turned ? par->width : par->height;
            AVRational fr = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0
                                ? st->avg_frame_rate
                                : st->r_frame_rate;
            s->frameRate_ = fr.num > 0 && fr.den > 0 ? toRational(fr) : Rational{0, 1};
            char const* pixels = av_get_pix_fmt_name(AVPixelFormat(par->format));
            s->pixelFormat_ = pixels ? pixels : "";
            if (s->width_ > 0 && s->height_ > 0)
                m.videoIndex_[m.videoCount_++] = int8_t(i);
            else
                s->type_ = MediaType_Other;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0) {
            s->type_ = MediaType_Audio;
            s->sampleRate_ = par->sample_rate;
            s->channels_ = par->ch_layout.nb_channels;
            m.audioIndex_[m.audioCount_++] = int8_t(i);
        } else {
            s->type_ = MediaType_Other;
        }
        m.streams_[i] = s.get();
        e->streams.push_back(std::move(s));
    }
    m.streamCount_ = int(n);
    if (m.videoCount_ == 0 && m.audioCount_ == 0) return nullptr;
    e->stamp = stamp;
    e->demuxer = std::move(fmt);
    return e;
}

// Demuxers moved out of the cache, closed after the lock is released.
using Released = std::vector<FormatPtr>;

// Moves the idle demuxers of all but the `keep` entries used last into `out`.
void releaseIdle(Cache& c, size_t keep, Released* out) {
    std::vector<Entry*> entries;
    for (auto& kv : c.byMovie) entries.push_back(kv.second.get());
    std::sort(entries.begin(), entries.end(),
              [](Entry const* a, Entry const* b) { return a->lastUse > b->lastUse; });
    size_t demuxers = 0;
    for (Entry* e : entries)
        if (e->demuxer && ++demuxers > keep) out->push_back(std::move(e->demuxer));
}

std::shared_ptr<Entry> entryOf(MovieCtx const* movie) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.byMovie.find(movie);
    if (it == c.byMovie.end()) return nullptr;
    it->second->lastUse = ++c.clock;
    return it->second;
}

}  // namespace

MovieCtx* getMovieInfo(char const* path, std::atomic<bool>* abort) {
    if (!path || !*path) return nullptr;
    std::string const key(path);
    FileStamp const stamp = stampOf(path);
    Cache& c = cache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.byPath.find(key);
        if (it != c.byPath.end() && it->second->stamp == stamp) {
            it->second->lastUse = ++c.clock;
            return it->second->movie.get();
        }
    }
    // Probe without the lock: a slow file must not hold up the others.
    FormatPtr fmt = openInput(path, abort);
    if (!fmt) return nullptr;
    auto entry = describe(key, std::move(fmt), stamp);
    if (!entry) return nullptr;
    Released released;  // declared before the lock: freed after it is released
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.byPath.find(key);
    if (it != c.byPath.end() && it->second->stamp == stamp) {
        // Another thread probed the same file meanwhile: keep one context per file.
        it->second->lastUse = ++c.clock;
        return it->second->movie.get();
    }
    entry->lastUse = ++c.clock;
    c.byPath[key] = entry;
    c.byMovie[entry->movie.get()] = entry;
    releaseIdle(c, kIdleDemuxers, &released);
    return entry->movie.get();
}

FormatPtr takeDemuxer(MovieCtx const* movie, std::atomic<bool>* abort) {
    auto e = entryOf(movie);
    if (!e) return nullptr;
    {
        std::lock_guard<std::mutex> lock(cache().mutex);
        if (e->demuxer) return std::move(e->demuxer);
    }
    return openInput(movie->path_.c_str(), abort);
}

unsigned releaseIdleDemuxers(size_t keep) {
    Released released;  // closed after the lock: closing files takes time
    std::lock_guard<std::mutex> lock(cache().mutex);
    releaseIdle(cache(), keep, &released);
    return unsigned(released.size());
}

}  // namespace ff
