#include "ff/decoder.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_source.h"
#include "decoder_access.h"
#include "movie_cache.h"
#include "video_source.h"

namespace ff {

namespace {

// A request of the worker: `run` does it and calls back, `drop` only tells the
// caller (with an empty result) that it was replaced by a newer one.
struct Job {
    std::function<void()> run;
    std::function<void()> drop;
    bool video = false;
    bool finishes = false;  // a newer request does not stop it
};

int const kPreviewWidth = 1920, kPreviewHeight = 1080;

}  // namespace

struct FFDecoder::Impl : std::enable_shared_from_this<FFDecoder::Impl> {
    // Serialises open, close and every decoding step.
    std::mutex op;
    std::atomic<bool> cancel{false};
    std::unique_ptr<VideoSource> video;
    std::unique_ptr<AudioSource> audio;
    std::atomic<StreamCtx const*> stream{nullptr};
    // Opened (under op) by the next request while the decoder is closed:
    // openOnFirstRequest. Null: nothing to open.
    std::atomic<StreamCtx const*> deferred{nullptr};

    // The worker and its one waiting request.
    std::mutex qm;
    std::condition_variable cv;
    Job pending;
    std::vector<std::function<void()>> replaced;
    // Set when a newer video request arrives while one runs: the running one is
    // stale and stops early (its callback gets nothing).
    std::atomic<bool> superseded{false};
    bool runningVideo = false;
    bool runningFinishes = false;
    bool stop = false;
    std::thread worker;

    void closeLocked() {
        video.reset();
        audio.reset();
        stream = nullptr;
    }

    bool openLocked(StreamCtx const* s) {
        closeLocked();
        if (!s || !s->movie_ || s->index_ < 0 || s->index_ >= s->movie_->streamCount_ ||
            s->movie_->streams_[s->index_] != s)
            return false;
        if (s->type_ != MediaType_Video && s->type_ != MediaType_Audio) return false;
        try {
            FormatPtr fmt = takeDemuxer(s->movie_, &cancel);
            if (!fmt) return false;
            if (s->type_ == MediaType_Video) {
                auto v = std::make_unique<VideoSource>(std::move(fmt), s->index_, &cancel);
                if (!v->ok()) return false;
                video = std::move(v);
            } else {
                auto a = std::make_unique<AudioSource>(std::move(fmt), s->index_, &cancel);
                if (!a->ok()) return false;
                audio = std::move(a);
            }
        } catch (...) {
            closeLocked();
            return false;
        }
        stream = s;
        return true;
    }

    void openDeferredLocked() {
        StreamCtx const* s = deferred.exchange(nullptr);
        if (s && !stream.load()) openLocked(s);
    }

    // exact: the frame shown at the time, else the keyframe at or before it.
    std::shared_ptr<VFrameCtx> videoFrame(Rational time, Fit const& fit, bool exact,
                                          std::atomic<bool> const* stop = nullptr,
                                          bool playback = false) {
        std::lock_guard<std::mutex> lock(op);
        openDeferredLocked();
        if (!video) return nullptr;
        try {
            return exact ? video->frameAt(time, fit, stop, playback)
                         : video->keyframeAt(time, fit, stop);
        } catch (...) {  // out of memory deep inside: an empty frame, the decoder stays usable
            return nullptr;
        }
    }

    std::shared_ptr<AFrameCtx> audioFrame(RequireAudioFrame const& req) {
        std::lock_guard<std::mutex> lock(op);
        openDeferredLocked();
        if (!audio) return nullptr;
        try {
            return audio->range(req);
        } catch (...) {
            return nullptr;
        }
    }

    // Takes the waiting request and the replaced ones' notices out of the queue.
    std::vector<std::function<void()>> takeQueued(Job* job) {
        std::lock_guard<std::mutex> lock(qm);
        *job = std::move(pending);
        pending = Job{};
        auto drops = std::move(replaced);
        replaced.clear();
        return drops;
    }

    void post(Job job, bool video) {
        {
            std::lock_guard<std::mutex> lock(qm);
            if (stop) return;
            if (video && runningVideo && !runningFinishes) superseded = true;
            if (pending.drop) replaced.push_back(std::move(pending.drop));
            pending = std::move(job);
            if (!worker.joinable()) {
                auto self = shared_from_this();
                worker = std::thread([self] { self->workLoop(); });
            }
        }
        cv.notify_one();
    }

    void cancelVideo() {
        {
            std::lock_guard<std::mutex> lock(qm);
            if (runningVideo && !runningFinishes) superseded = true;
            if (!pending.video || pending.finishes) return;
            if (pending.drop) replaced.push_back(std::move(pending.drop));
            pending = Job{};
        }
        cv.notify_one();
    }

    void workLoop() {
        for (;;) {
            Job job;
            std::vector<std::function<void()>> drops;
            {
                std::unique_lock<std::mutex> lock(qm);
                cv.wait(lock, [&] { return stop || pending.run || !replaced.empty(); });
                if (stop) return;
                job = std::move(pending);
                pending = Job{};
                drops = std::move(replaced);
                replaced.clear();
                runningVideo = job.video;
                runningFinishes = job.finishes;
                superseded = false;
            }
            for (auto& d : drops) runGuarded(d);
            if (job.run) runGuarded(job.run);
            std::lock_guard<std::mutex> lock(qm);
            runningVideo = false;
            runningFinishes = false;
        }
    }

    static void runGuarded(std::function<void()> const& f) {
        try {
            f();
        } catch (...) {
            // A caller's callback threw: nothing to hand it to on this thread.
        }
    }

    // Forgets waiting requests without calling them back. The objects are destroyed
    // outside the queue lock: their captures may be anything.
    void dropQueued() {
        Job job;
        auto drops = takeQueued(&job);
        (void)drops;
    }
};

MovieCtx* FFDecoder::probe(char const* path, std::atomic<bool>* abort) {
    return getMovieInfo(path, abort);
}

FFDecoder::FFDecoder() : d_(std::make_shared<Impl>()) {}

FFDecoder::~FFDecoder() {
    d_->cancel = true;
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(d_->qm);
        d_->stop = true;
        worker = std::move(d_->worker);
    }
    d_->cv.notify_all();
    d_->dropQueued();
    if (worker.joinable()) {
        // A callback that destroys its own decoder runs on the worker: it cannot
        // join itself; the worker then ends on its own and frees what it shares.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
    std::lock_guard<std::mutex> lock(d_->op);
    d_->closeLocked();
}

bool FFDecoder::open(StreamCtx const* s) {
    d_->deferred = nullptr;
    d_->dropQueued();
    std::lock_guard<std::mutex> lock(d_->op);
    return d_->openLocked(s);
}

void FFDecoder::openOnFirstRequest(StreamCtx const* s) {
    if (!isOpened()) d_->deferred = s;
}

void FFDecoder::close() {
    d_->deferred = nullptr;
    d_->dropQueued();
    d_->cancel = true;  // cuts a running decode short
    std::lock_guard<std::mutex> lock(d_->op);
    d_->closeLocked();
    d_->cancel = false;
}

bool FFDecoder::isOpened() const { return d_->stream.load() != nullptr; }

StreamCtx const* FFDecoder::streamContex() const { return d_->stream.load(); }

int FFDecoder::getImageDivider(MemoryMode mode) const {
    StreamCtx const* s = d_->stream.load();
    if (!s) s = d_->deferred.load();
    if (mode != MemoryMode_Preview || !s || s->type_ != MediaType_Video) return 1;
    int const byWidth = (s->width_ + kPreviewWidth - 1) / kPreviewWidth;
    int const byHeight = (s->height_ + kPreviewHeight - 1) / kPreviewHeight;
    return std::max({1, byWidth, byHeight});
}

namespace {
Fit fitOf(RequireVideoFrame const& req) {
    return Fit{std::max(req.divider_, 1), std::max(req.maxWidth_, 0), std::max(req.maxHeight_, 0)};
}
}  // namespace

std::shared_ptr<VFrameCtx> FFDecoder::getVideoFrame(RequireVideoFrame const& req) {
    return d_->videoFrame(req.time_, fitOf(req), req.exact_ != 0, nullptr, req.playback_ != 0);
}

void FFDecoder::getVideoFrameAsync(RequireVideoFrame const& req, VideoCallback cb) {
    auto impl = d_.get();
    Job job;
    job.run = [impl, req, cb] {
        auto frame = impl->videoFrame(req.time_, fitOf(req), req.exact_ != 0, &impl->superseded,
                                      req.playback_ != 0);
        if (cb) cb(std::move(frame));
    };
    job.drop = [cb] {
        if (cb) cb(nullptr);
    };
    job.video = true;
    d_->post(std::move(job), true);
}

void FFDecoder::prefetchVideoFrame(RequireVideoFrame const& req) {
    auto impl = d_.get();
    Job job;
    job.run = [impl, req] {
        impl->videoFrame(req.time_, fitOf(req), req.exact_ != 0, nullptr, req.playback_ != 0);
    };
    job.video = true;
    job.finishes = true;
    d_->post(std::move(job), true);
}

void FFDecoder::cancelVideoRequests() { d_->cancelVideo(); }

std::shared_ptr<AFrameCtx> FFDecoder::getAudioFrame(RequireAudioFrame const& req) {
    return d_->audioFrame(req);
}

void FFDecoder::getAudioFrameAsync(RequireAudioFrame const& req, AudioCallback cb) {
    auto impl = d_.get();
    Job job;
    job.run = [impl, req, cb] {
        auto frame = impl->audioFrame(req);
        if (cb) cb(std::move(frame));
    };
    job.drop = [cb] {
        if (cb) cb(nullptr);
    };
    d_->post(std::move(job), false);
}

std::shared_ptr<VFrameCtx> DecoderAccess::videoFrame(FFDecoder& d, Rational time, Fit const& fit,
                                                     bool exact) {
    return d.d_->videoFrame(time, fit, exact);
}

void DecoderAccess::limitBackCache(FFDecoder& d, size_t bytes) {
    std::lock_guard<std::mutex> lock(d.d_->op);
    if (d.d_->video) d.d_->video->limitBackCache(bytes);
}

VideoSource::Stats DecoderAccess::videoStats(FFDecoder& d) {
    std::lock_guard<std::mutex> lock(d.d_->op);
    return d.d_->video ? d.d_->video->stats() : VideoSource::Stats{};
}

}  // namespace ff
