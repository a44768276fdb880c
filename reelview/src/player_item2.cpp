// The movie item's life cycle: opening a movie, stream choice, errors,
// memory release, volume and the three frame entry points.

#include "reelview/player_item2.h"

#include <algorithm>

#include "mh/interface.h"
#include "player_item2_p.h"
#include "reelview/movie_info.h"

MH_DECLARE_SLOT()

namespace orxa {

namespace {
// Trace scope sites, as the host's trace readers know them.
constexpr int kDestructorTraceLine = 65;
constexpr int kMemoryLimitTraceLine = 139;

// A stream index from a previous movie is kept only where the new movie
// has a stream of the same kind, so a new movie never loses its picture or
// sound to an index that means something else in it.
int keptIndex(ff::MovieCtx const* ctx, int index, int type) {
    return streamOfType(ctx, index, type) ? index : -1;
}
}  // namespace

PlayerItem2::PlayerItem2(QGraphicsItem* parent)
    : PlayerItemBase(parent), m_d(new PlayerItem2Private) {
    render_.width = -1;
    render_.height = -1;
}

PlayerItem2::~PlayerItem2() {
    const uint64_t token = MH_TRACE_ENTER("~PlayerItem2", kDestructorTraceLine);
    if (m_d) {
        // A seek callback still running in a decoder gives up on the image
        // lock after 100 ms, so destroying the decoders under it cannot hang.
        m_d->lockImage();
        m_d->dropImagesLocked();
        delete m_d->vdec_;
        m_d->vdec_ = nullptr;
        delete m_d->adec_;
        m_d->adec_ = nullptr;
        delete m_d->pdec_;
        m_d->pdec_ = nullptr;
        m_d->ctx_ = nullptr;
        m_d->unlockImage();
        delete m_d;
        m_d = nullptr;
    }
    MH_TRACE_LEAVE(kDestructorTraceLine, token);
}

bool PlayerItem2::setMovie(const QString& path, bool noAudio, bool noVideo) {
    const QByteArray utf8 = path.toUtf8();
    ff::MovieCtx* ctx = ff::FFDecoder::probe(utf8.constData(), nullptr);
    if (!ctx) {
        lastError_ = -1;
        return false;
    }

    std::unique_ptr<ff::FFDecoder> oldVideo;
    std::unique_ptr<ff::FFDecoder> oldAudio;
    bool sawVideo = false;
    {
        std::scoped_lock lock(decoderMutex_, audioMutex_);
        oldVideo.reset(m_d->vdec_);
        oldAudio.reset(m_d->adec_);
        m_d->vdec_ = nullptr;
        m_d->adec_ = nullptr;
        m_d->ctx_ = ctx;
        m_d->audioIndex_ = keptIndex(ctx, m_d->audioIndex_, ff::MediaType_Audio);
        m_d->videoIndex_ = keptIndex(ctx, m_d->videoIndex_, ff::MediaType_Video);
        for (int i = 0; i < ctx->streamCount_; ++i) {
            ff::StreamCtx const* stream = ctx->streams_[i];
            if (!stream) continue;
            if (stream->type_ == ff::MediaType_Audio && !noAudio) {
                if (m_d->audioIndex_ < 0 || m_d->audioIndex_ == i) {
                    m_d->audioIndex_ = i;
                    if (!m_d->adec_) m_d->adec_ = new ff::FFDecoder;
                }
            } else if (stream->type_ == ff::MediaType_Video && !noVideo) {
                if (m_d->videoIndex_ < 0 || m_d->videoIndex_ == i) {
                    m_d->videoIndex_ = i;
                    if (!m_d->vdec_) m_d->vdec_ = new ff::FFDecoder;
                }
                sawVideo = true;
            }
        }
    }
    // The earlier movie's decoders end their pending requests here, before
    // its shown frame goes, so no late frame of it can reappear.
    setProxy(QString());
    oldVideo.reset();
    oldAudio.reset();
    {
        ImageLockGuard lock(m_d);
        m_d->dropImagesLocked();
    }
    if (sawVideo) {
        const MovieInfo info = movieInfo();
        setMovieSize(info.width, info.height);
    }
    return true;
}

MovieInfo PlayerItem2::movieInfo() const {
    MovieInfo info;
    QByteArray path;
    {
        std::scoped_lock lock(decoderMutex_, audioMutex_);
        if (!m_d->ctx_) return info;
        auto durationMs = [](ff::StreamCtx const* s) {
            return static_cast<int>(
                ff::rescale_q(s->duration_, s->timeBase_, ff::Rational{1, 1000}));
        };
        if (m_d->videoIndex_ >= 0 && m_d->vdec_ && m_d->vdec_->isOpened()) {
            if (ff::StreamCtx const* s = m_d->vdec_->streamContex()) {
                info.width = s->width_;
                info.height = s->height_;
                info.durationMs = durationMs(s);
                info.fps = s->frameRate_.den ? double(s->frameRate_.num) / s->frameRate_.den : 0.0;
            }
            return info;
        }
        if (m_d->audioIndex_ >= 0 && m_d->adec_ && m_d->adec_->isOpened()) {
            if (ff::StreamCtx const* s = m_d->adec_->streamContex())
                info.durationMs = durationMs(s);
            return info;
        }
        path = QByteArray::fromStdString(m_d->ctx_->path_);
    }
    return getMovieInfo(QString::fromUtf8(path));
}

int PlayerItem2::lastPlayerError() { return lastError_; }

void PlayerItem2::clearLastPlayerError() { lastError_ = 0; }

QString PlayerItem2::errorForID(int id) const {
    switch (id) {
        case -1:
            return tr("打开文件失败(%1)", "err_open").arg(id);
        case -12:
            return tr("内存申请失败(%1)", "err_memory").arg(id);
        case -101:
            return tr("视频时长获取出错(%1)", "err_duration").arg(id);
        default:
            return tr("未知错误(%1)", "err_unknown").arg(id);
    }
}

void PlayerItem2::memoryLimit(bool) {
    const uint64_t token = MH_TRACE_ENTER("memoryLimit", kMemoryLimitTraceLine);
    {
        ImageLockGuard lock(m_d);
        m_d->dropImagesLocked();
    }
    {
        std::scoped_lock lock(decoderMutex_, audioMutex_);
        if (m_d->adec_ && m_d->adec_->isOpened()) m_d->adec_->close();
        if (m_d->vdec_ && m_d->vdec_->isOpened()) m_d->vdec_->close();
    }
    MH_TRACE_LEAVE(kMemoryLimitTraceLine, token);
}

bool PlayerItem2::isMemoryOK() {
    std::scoped_lock lock(decoderMutex_, audioMutex_);
    return (m_d->vdec_ && m_d->vdec_->isOpened()) || (m_d->adec_ && m_d->adec_->isOpened());
}

int PlayerItem2::total_audio_channels() {
    std::lock_guard<std::mutex> lock(decoderMutex_);
    return m_d->ctx_ ? m_d->ctx_->audioCount_ : 0;
}

int PlayerItem2::total_video_channels() {
    std::lock_guard<std::mutex> lock(decoderMutex_);
    return m_d->ctx_ ? m_d->ctx_->videoCount_ : 0;
}

void PlayerItem2::cycle_audio_channel(int n) { cycleChannel(n, ff::MediaType_Audio); }

void PlayerItem2::cycle_video_channel(int n) { cycleChannel(n, ff::MediaType_Video); }

void PlayerItem2::cycleChannel(int n, int type) {
    std::scoped_lock lock(decoderMutex_, audioMutex_);
    ff::MovieCtx const* ctx = m_d->ctx_;
    if (!ctx) return;
    const bool audio = type == ff::MediaType_Audio;
    const int count = std::min<int>(audio ? ctx->audioCount_ : ctx->videoCount_, ff::kMaxStreams);
    if (count <= 0) return;
    n = std::clamp(n, 0, count - 1);
    const int index = audio ? ctx->audioIndex_[n] : ctx->videoIndex_[n];
    int& current = audio ? m_d->audioIndex_ : m_d->videoIndex_;
    if (index == current) return;
    current = index;
    ff::FFDecoder* dec = audio ? m_d->adec_ : m_d->vdec_;
    // The next request opens the decoder on the new stream (close also forgets
    // an open still waiting for its first request).
    if (dec) dec->close();
}

void PlayerItem2::set_volume(int volume) { m_d->volume_ = volume; }

void PlayerItem2::set_sync_av_diff(double) {}

void PlayerItem2::slot_update() { update(QRectF()); }

void PlayerItem2::playFrame(const FramePts& pts, AudioMixer* mixer) {
    if (!pts.noVideo) playVFrame(FrameFor_Play, pts, nullptr);
    if (!pts.noAudio) playAFrame(FrameFor_Play, pts, mixer);
}

void PlayerItem2::outFrame(const FramePts& pts, AudioMixer* mixer, QPainter* painter) {
    if (!pts.noVideo) playVFrame(FrameFor_Out, pts, painter);
    if (!pts.noAudio) playAFrame(FrameFor_Out, pts, mixer);
}

void PlayerItem2::prepareFrame(const FramePts& pts) {
    if (!pts.noVideo) playVFrame(FrameFor_Seek, pts, nullptr);
}

}  // namespace orxa
