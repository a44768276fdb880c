// Movie information, thumbnails and the global decoder switches.

#include <QByteArray>

#include "ff/image.h"
#include "ff/movie.h"
#include "mh/interface.h"
#include "reelview/movie_info.h"

MH_DECLARE_SLOT()

namespace orxa {

namespace {
// Trace scope sites, as the host's trace readers know them.
constexpr int kHWDecoderEnableLine = 26;
constexpr int kHWDefaultDecoderLine = 34;
constexpr int kMemoryModePreviewLine = 40;
constexpr int kMemoryModeOutmvLine = 46;
constexpr int kMovieImageLine = 81;

// Enters and leaves at once, so the trace shows that the call came, not how long anything took.
void traceScope(const char* name, int line) {
    const uint64_t token = MH_TRACE_ENTER(name, line);
    MH_TRACE_LEAVE(line, token);
}

// A zero denominator gives 0.0 instead of a division by zero; 30000/1001 gives about 29.97.
double ratio(ff::Rational r) { return r.den ? double(r.num) / double(r.den) : 0.0; }

// A copy that owns its pixels, so it outlives the decoder's frame.
QImage deepCopy(const ff::VFrameCtx* f) {
    if (!f || !f->pixels_ || f->width_ <= 0 || f->height_ <= 0) return QImage();
    // A stride too short for four bytes a pixel is replaced by the tight row size: a width of 100
    // needs at least 400.
    const int line = f->linesize_ >= 4 * f->width_ ? f->linesize_ : 4 * f->width_;
    // The product is taken in 64 bits so that a large picture cannot overflow it. A buffer shorter
    // than its rows require gives a null image, not a read past its end.
    if (qint64(line) * f->height_ > f->nbytes_) return QImage();
    return QImage(static_cast<const uchar*>(f->pixels_), f->width_, f->height_, line,
                  QImage::Format_RGBA8888)
        .copy();
}
}  // namespace

MovieInfo getMovieInfo(const QString& path) {
    MovieInfo info;
    const QByteArray utf8 = path.toUtf8();
    const ff::MovieCtx* ctx = ff::getMovieInfo(utf8.constData(), nullptr);
    if (!ctx) return info;
    // The fraction of a millisecond is cut off: 2500999 becomes 2500.
    info.durationMs = static_cast<int>(ctx->duration_ / 1000);
    if (ctx->videoCount_ > 0) {
        const int index = ctx->videoIndex_[0];
        // An index outside the stream table leaves size and frame rate at their defaults, while
        // the duration already set is kept.
        const ff::StreamCtx* stream =
            index >= 0 && index < ctx->streamCount_ ? ctx->streams_[index] : nullptr;
        if (stream) {
            info.width = stream->width_;
            info.height = stream->height_;
            info.fps = ratio(stream->frameRate_);
        }
    }
    return info;
}

MovieCoding getMovieCoding(const QString& path) {
    MovieCoding coding;
    const QByteArray utf8 = path.toUtf8();
    const ff::MovieCtx* ctx = ff::getMovieInfo(utf8.constData(), nullptr);
    if (!ctx) return coding;
    // Takes the first listed stream of a kind, or null when there is none or its index is out of
    // range. Picture and sound are looked up separately, so a movie without one still reports the
    // other.
    auto stream = [ctx](int count, const int8_t* indexes) -> const ff::StreamCtx* {
        const int index = count > 0 ? indexes[0] : -1;
        return index >= 0 && index < ctx->streamCount_ ? ctx->streams_[index] : nullptr;
    };
    if (const ff::StreamCtx* v = stream(ctx->videoCount_, ctx->videoIndex_)) {
        coding.videoCodec = QString::fromUtf8(v->codec_);
        coding.pixelFormat = QString::fromUtf8(v->pixelFormat_);
    }
    if (const ff::StreamCtx* a = stream(ctx->audioCount_, ctx->audioIndex_)) {
        coding.audioCodec = QString::fromUtf8(a->codec_);
        coding.sampleRate = a->sampleRate_;
        coding.channels = a->channels_;
    }
    return coding;
}

QImage getMovieImage(const QString& path, int& timeMs, double position, int maxWidth,
                     int maxHeight) {
    // Set before the request, so every failure below leaves -1 with the null image.
    timeMs = -1;
    ff::RequireMvImage req;
    req.position_ = position;
    // The position selects the picture here; the overload below passes a real time and leaves the
    // position at 0.0.
    req.time_ = ff::Rational{0, 0};
    req.maxWidth_ = maxWidth;
    req.maxHeight_ = maxHeight;
    req.exact_ = 1;
    req.reserved_ = 0;
    ff::Rational actual{0, 1};
    const QByteArray utf8 = path.toUtf8();
    std::shared_ptr<ff::VFrameCtx> frame = ff::getMovieImage(utf8.constData(), req, &actual);
    QImage image = deepCopy(frame.get());
    // The time is reported only together with a usable picture, cut to whole milliseconds:
    // 1001/30000 gives 33.
    if (!image.isNull() && actual.den != 0)
        timeMs = static_cast<int>(actual.num * 1000 / actual.den);
    return image;
}

QImage getMovieImage(const QString& path, int timeMs, int maxWidth, int maxHeight) {
    const uint64_t token = MH_TRACE_ENTER("getMovieImage", kMovieImageLine);
    ff::RequireMvImage req;
    req.position_ = 0.0;
    req.time_ = ff::Rational{timeMs, 1000};
    req.maxWidth_ = maxWidth;
    req.maxHeight_ = maxHeight;
    req.exact_ = 1;
    req.reserved_ = 0;
    const QByteArray utf8 = path.toUtf8();
    // The temporary pointer holds the frame until the full expression ends, which is after
    // deepCopy has taken its own pixels.
    QImage image = deepCopy(ff::getMovieImage(utf8.constData(), req, nullptr).get());
    MH_TRACE_LEAVE(kMovieImageLine, token);
    return image;
}

double getFirstPictureMs(const QString& path) {
    ff::RequireMvImage first;
    first.time_ = ff::Rational{0, 1};
    first.maxWidth_ = 16;  // the time is wanted, not the picture
    first.maxHeight_ = 16;
    ff::Rational start{0, 1};
    const QByteArray utf8 = path.toUtf8();
    // Failure also returns 0.0, so a caller cannot tell it from a movie whose first picture is at
    // zero.
    if (!ff::getMovieImage(utf8.constData(), first, &start) || start.den <= 0) return 0.0;
    // Keeps the fraction that getMovieImage cuts off: 1001/30000 gives about 33.37.
    return 1000.0 * static_cast<double>(start.num) / static_cast<double>(start.den);
}

void memCollection(unsigned what) { ff::mem_collection(what); }

// This setter and the three after it leave a trace entry and change no decoder state.
void setHWDecoderEnable(bool) { traceScope("setHWDecoderEnable", kHWDecoderEnableLine); }
void setHWDefaultDecoder(const char*) { traceScope("setHWDefaultDecoder", kHWDefaultDecoderLine); }
void setGlobalMemoryMode_preview() {
    traceScope("setGlobalMemoryMode_preview", kMemoryModePreviewLine);
}
void setGlobalMemoryMode_outmv() { traceScope("setGlobalMemoryMode_outmv", kMemoryModeOutmvLine); }
void clearMVFaceInfoCache() {}
void clearGlobalFFDecoders() {}
bool deleteMVFaceInfoCache(const char*) { return false; }

}  // namespace orxa
