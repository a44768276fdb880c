#include "movie_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "demux.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace ff {

namespace {

// What identifies the contents of a path: a file replaced on disk is probed
// again, and so is one whose permissions changed (ctime).
struct FileStamp {
    int64_t size = -1;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    uint64_t inode = 0;
    int error = 0;  // stat's errno when the path cannot be reached
    bool operator==(FileStamp const& o) const {
        return size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs && inode == o.inode &&
               error == o.error;
    }
};

int64_t nanoseconds(struct timespec const& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

FileStamp stampOf(char const* path) {
    struct stat st;
    FileStamp stamp;
    if (::stat(path, &st) != 0) {
        stamp.error = errno;
        return stamp;
    }
    stamp.size = int64_t(st.st_size);
    stamp.mtimeNs = nanoseconds(st.st_mtim);
    stamp.ctimeNs = nanoseconds(st.st_ctim);
    stamp.inode = uint64_t(st.st_ino);
    return stamp;
}

struct Entry {
    std::unique_ptr<MovieCtx> movie;
    std::vector<std::unique_ptr<StreamCtx>> streams;
    FileStamp stamp;
    FormatPtr demuxer;  // left open by probing, until someone takes it
    uint64_t lastUse = 0;
    OpenCheck check;     // what probing found, streams no decoder reads among it
    uint32_t quiet = 0;  // those streams, left out when the file is opened again
};

// Why a path did not open, kept while the file stays as it was: every part of
// the editor that asks about it gets the answer without FFmpeg reading (and
// complaining about) the file again.
struct Failure {
    FileStamp stamp;
    OpenCheck check;
};

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Entry>> byPath;
    std::map<MovieCtx const*, std::shared_ptr<Entry>> byMovie;  // every context ever handed out
    std::map<std::string, Failure> failures;
    // Paths being probed: a second caller waits for the first one's answer.
    std::set<std::string> probing;
    std::condition_variable probed;
    uint64_t clock = 0;
};

// Failures remembered; past that the oldest knowledge is dropped wholesale.
size_t const kFailures = 64;
// How often a caller waiting for another thread's probe looks at its abort flag.
auto const kAbortPoll = std::chrono::milliseconds(20);

// Demuxers kept without a call to mem_collection: enough for a movie that is
// being opened, bounded so that listing many files does not hold their handles.
size_t const kIdleDemuxers = 8;

Cache& cache() {
    static Cache* c = new Cache;  // never destroyed: contexts stay valid until the process ends
    return *c;
}

Rational toRational(AVRational r) { return Rational{r.num, r.den}; }

std::shared_ptr<Entry> describe(std::string const& path, FormatPtr fmt, FileStamp stamp,
                                OpenCheck* why) {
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
        s->decodable_ = hasDecoder(st);
        bool const media = isMovieVideo(st) || par->codec_type == AVMEDIA_TYPE_AUDIO;
        if (media && !s->decodable_) {
            // Listed with its type, but in neither index: nothing tries to decode it.
            s->type_ = isMovieVideo(st) ? MediaType_Video : MediaType_Audio;
            e->quiet |= 1u << i;
        } else if (isMovieVideo(st)) {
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
    if (m.videoCount_ == 0 && m.audioCount_ == 0) {
        bool const undecodable = !why->undecodableVideo.empty() || !why->undecodableAudio.empty();
        why->problem = undecodable ? OpenProblem_Undecodable : OpenProblem_NoMedia;
        why->cause = undecodable ? "no decoder reads its audio or video"
                                 : "no decodable audio or video stream among " +
                                       std::to_string(fmt->nb_streams) + " stream(s)";
        return nullptr;
    }
    e->check = *why;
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

namespace {

// The cached answer for the path while its file is unchanged: the context, or
// a failure (`*failed`). Call with the lock held.
MovieCtx* knownAnswer(Cache& c, std::string const& key, FileStamp const& stamp, bool* failed) {
    *failed = false;
    auto it = c.byPath.find(key);
    if (it != c.byPath.end() && it->second->stamp == stamp) {
        it->second->lastUse = ++c.clock;
        return it->second->movie.get();
    }
    auto f = c.failures.find(key);
    *failed = f != c.failures.end() && f->second.stamp == stamp;
    return nullptr;
}

// Waits while another thread probes the path; false when `abort` ended the wait.
bool awaitOtherProbe(Cache& c, std::unique_lock<std::mutex>& lock, std::string const& key,
                     std::atomic<bool>* abort) {
    while (c.probing.count(key)) {
        if (abort && abort->load()) return false;
        c.probed.wait_for(lock, kAbortPoll);
    }
    return true;
}

// The probe itself, without the lock: a slow file must not hold up the others.
MovieCtx* probeAndRemember(Cache& c, std::string const& key, FileStamp const& stamp,
                           std::atomic<bool>* abort) {
    OpenCheck why;
    FormatPtr fmt = openInput(key.c_str(), abort, &why);
    std::shared_ptr<Entry> entry = fmt ? describe(key, std::move(fmt), stamp, &why) : nullptr;
    bool const abandoned = abort && abort->load();
    Released released;  // declared before the lock: freed after it is released
    std::lock_guard<std::mutex> lock(c.mutex);
    c.probing.erase(key);
    c.probed.notify_all();
    if (!entry) {
        if (abandoned) return nullptr;  // says nothing about the file
        if (c.failures.size() >= kFailures) c.failures.clear();
        c.failures[key] = Failure{stamp, why};
        return nullptr;
    }
    c.failures.erase(key);
    entry->lastUse = ++c.clock;
    c.byPath[key] = entry;
    c.byMovie[entry->movie.get()] = entry;
    releaseIdle(c, kIdleDemuxers, &released);
    return entry->movie.get();
}

}  // namespace

MovieCtx* getMovieInfo(char const* path, std::atomic<bool>* abort) {
    if (!path || !*path) return nullptr;
    std::string const key(path);
    FileStamp const stamp = stampOf(path);
    Cache& c = cache();
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        // One probe per file at a time: the others take its answer.
        if (!awaitOtherProbe(c, lock, key, abort)) return nullptr;
        bool failed = false;
        if (MovieCtx* known = knownAnswer(c, key, stamp, &failed)) return known;
        if (failed) return nullptr;
        c.probing.insert(key);
    }
    return probeAndRemember(c, key, stamp, abort);
}

OpenCheck checkOpen(char const* path, std::atomic<bool>* abort) {
    OpenCheck check;
    if (!path || !*path) {
        check.problem = OpenProblem_Missing;
        check.cause = "no file name";
        return check;
    }
    MovieCtx const* movie = getMovieInfo(path, abort);
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (movie) {
        auto it = c.byMovie.find(movie);
        if (it != c.byMovie.end()) check = it->second->check;
        check.problem = OpenProblem_None;
        return check;
    }
    auto f = c.failures.find(path);
    if (f != c.failures.end()) return f->second.check;
    check.problem = OpenProblem_None;
    check.cause = "abandoned";
    return check;
}

FormatPtr takeDemuxer(MovieCtx const* movie, std::atomic<bool>* abort) {
    auto e = entryOf(movie);
    if (!e) return nullptr;
    {
        std::lock_guard<std::mutex> lock(cache().mutex);
        if (e->demuxer) return std::move(e->demuxer);
    }
    return openInput(movie->path_.c_str(), abort, nullptr, e->quiet);
}

unsigned releaseIdleDemuxers(size_t keep) {
    Released released;  // closed after the lock: closing files takes time
    std::lock_guard<std::mutex> lock(cache().mutex);
    releaseIdle(cache(), keep, &released);
    return unsigned(released.size());
}

}  // namespace ff
