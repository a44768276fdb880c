#include "compositor.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "conform.h"

namespace orxr {
namespace {

// The largest side a turned or see-through picture is scaled to before it is drawn.
constexpr int kMaxSide = 8192;
// Columns of slack right of what swscale is asked to write, and one row under
// it: its vector code writes whole blocks of pixels.
constexpr int kSlackColumns = 32;

bool turned(double rotation) { return std::fmod(rotation, 360.0) != 0; }

// Mixes two premultiplied BGRA rows: `a` becomes a × (256 − w) / 256 + b × w / 256.
void dissolveRow(uint8_t* a, const uint8_t* b, int bytes, int w) {
    for (int i = 0; i < bytes; ++i) a[i] = static_cast<uint8_t>((a[i] * (256 - w) + b[i] * w) >> 8);
}

// Darkens a premultiplied BGRA row towards black by k / 256, its coverage kept.
void darkenRow(uint8_t* row, int pixels, int k) {
    for (int i = 0; i < pixels; ++i) {
        uint8_t* px = row + 4 * i;
        for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>((px[c] * k) >> 8);
    }
}

}  // namespace

Status Compositor::begin(int width, int height, const VideoInfo& colours) {
    colours_ = colours;
    if (canvas_.width() != width || canvas_.height() != height) {
        canvas_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        outgoing_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        incoming_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        if (canvas_.isNull() || outgoing_.isNull() || incoming_.isNull())
            return Status::failure("out of memory");
    }
    canvas_.fill(0xff000000u);
    target_ = Target::Canvas;
    return Status::success();
}

void Compositor::setTarget(Target target) {
    target_ = target;
    if (target != Target::Canvas) this->target().fill(0u);
}

QImage& Compositor::target() {
    return target_ == Target::Canvas     ? canvas_
           : target_ == Target::Outgoing ? outgoing_
                                         : incoming_;
}

void Compositor::setColours(SwsContext* context, const AVFrame* frame, bool toRgb) const {
    // sws_getCoefficients takes the colour spaces by their numbers, 601 for
    // any it does not know (as an unspecified one is taken everywhere else).
    const AVColorSpace space = frame ? frame->colorspace : colours_.colorSpace;
    const bool fullYuv = (frame ? frame->color_range : colours_.colorRange) == AVCOL_RANGE_JPEG;
    const int* yuv = sws_getCoefficients(space);
    const int* rgb = sws_getCoefficients(SWS_CS_DEFAULT);
    if (toRgb)
        sws_setColorspaceDetails(context, yuv, fullYuv, rgb, 1, 0, 1 << 16, 1 << 16);
    else
        sws_setColorspaceDetails(context, rgb, 1, yuv, fullYuv, 0, 1 << 16, 1 << 16);
}

Status Compositor::drawFrame(const AVFrame* frame, const orxt::Transform& transform) {
    QImage& into = target();
    Placement p = placeInFrame(frame->width, frame->height, transform, into.width(), into.height());
    if (!p.visible()) return Status::success();
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!desc) return Status::failure("pictures of an unknown pixel format");
    const bool alpha = desc->flags & AV_PIX_FMT_FLAG_ALPHA;
    const bool straight = !turned(p.rotation) && p.opacity >= 1 && !alpha;
    if (straight) {
        p = clippedToFrame(p, into.width(), into.height());
        if (!p.visible()) return Status::success();
    }
    // The crop in whole chroma samples.
    const int ax = 1 << desc->log2_chroma_w, ay = 1 << desc->log2_chroma_h;
    const int sx =
        std::clamp(static_cast<int>(std::lround(p.source.x() / ax)) * ax, 0, frame->width - 1);
    const int sy =
        std::clamp(static_cast<int>(std::lround(p.source.y() / ay)) * ay, 0, frame->height - 1);
    const int sw =
        std::clamp(static_cast<int>(std::lround(p.source.right())) - sx, 1, frame->width - sx);
    const int sh =
        std::clamp(static_cast<int>(std::lround(p.source.bottom())) - sy, 1, frame->height - sy);
    int tx = 0, ty = 0, tw = 0, th = 0;
    if (straight) {
        tx = static_cast<int>(std::lround(p.target.x()));
        ty = static_cast<int>(std::lround(p.target.y()));
        tw = std::min(static_cast<int>(std::lround(p.target.right())), into.width()) - tx;
        th = std::min(static_cast<int>(std::lround(p.target.bottom())), into.height()) - ty;
        if (tw <= 0 || th <= 0) return Status::success();
    } else {
        tw = std::clamp(static_cast<int>(std::lround(p.target.width())), 1, kMaxSide);
        th = std::clamp(static_cast<int>(std::lround(p.target.height())), 1, kMaxSide);
    }
    toRgb_.reset(sws_getCachedContext(toRgb_.release(), sw, sh, format, tw, th, AV_PIX_FMT_BGRA,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!toRgb_) return Status::failure("pictures of this format cannot be scaled");
    setColours(toRgb_.get(), frame, true);
    const uint8_t* src[4] = {};
    for (int plane = 0; plane < av_pix_fmt_count_planes(format); ++plane)
        src[plane] = frame->data[plane] + planeOffset(desc, plane, sx, sy, frame->linesize[plane]);
    // Scaled into the scratch picture first: written straight into the frame,
    // what swscale writes past a row's end would show at the start of the next.
    if (scratch_.width() < tw + kSlackColumns || scratch_.height() < th + 1) {
        scratch_ = QImage(std::max(scratch_.width(), tw + kSlackColumns),
                          std::max(scratch_.height(), th + 1), QImage::Format_ARGB32);
        if (scratch_.isNull()) return Status::failure("out of memory");
    }
    uint8_t* dst[4] = {scratch_.bits()};
    int dstStride[4] = {static_cast<int>(scratch_.bytesPerLine())};
    sws_scale(toRgb_.get(), src, frame->linesize, 0, sh, dst, dstStride);
    if (straight) {
        // Opaque and square to the frame: its rows copied into their place.
        for (int row = 0; row < th; ++row)
            std::memcpy(into.scanLine(ty + row) + 4 * static_cast<ptrdiff_t>(tx),
                        scratch_.constScanLine(row), 4 * static_cast<size_t>(tw));
        return Status::success();
    }
    // The scaled picture, seen in the scratch's rows (drawn before it changes).
    scaled_ = QImage(scratch_.constBits(), tw, th, scratch_.bytesPerLine(), QImage::Format_ARGB32);
    // A picture without alpha gets none from swscale's BGRA either way.
    QPainter painter(&into);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(p.opacity);
    painter.translate(p.target.center());
    painter.rotate(p.rotation);
    painter.drawImage(
        QRectF(-p.target.width() / 2, -p.target.height() / 2, p.target.width(), p.target.height()),
        scaled_);
    scaled_ = QImage();  // it points into the scratch, which the next picture overwrites
    return Status::success();
}

void Compositor::drawImage(const QImage& picture, const Placement& p) {
    if (!p.visible()) return;
    QImage& into = target();
    QPainter painter(&into);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(p.opacity);
    if (!turned(p.rotation) && picture.size() == p.target.size().toSize() &&
        p.source == QRectF(picture.rect())) {
        // Already at its size (the caller scaled it): put on at a whole pixel.
        painter.drawImage(QPoint(static_cast<int>(std::lround(p.target.x())),
                                 static_cast<int>(std::lround(p.target.y()))),
                          picture);
        return;
    }
    painter.translate(p.target.center());
    painter.rotate(p.rotation);
    painter.drawImage(
        QRectF(-p.target.width() / 2, -p.target.height() / 2, p.target.width(), p.target.height()),
        picture, p.source);
}

// The incoming layer copied over the outgoing one on the side the wipe's edge
// has passed: `progress` of the width or the height, from the edge it starts at.
void Compositor::wipe(orxt::WipeDirection direction, double progress) {
    const int width = outgoing_.width(), rows = outgoing_.height();
    const bool across = direction == orxt::WipeDirection::LeftToRight ||
                        direction == orxt::WipeDirection::RightToLeft;
    const int passed = static_cast<int>(std::lround(progress * (across ? width : rows)));
    switch (direction) {
        case orxt::WipeDirection::LeftToRight:
        case orxt::WipeDirection::RightToLeft: {
            const int from = direction == orxt::WipeDirection::LeftToRight ? 0 : width - passed;
            for (int y = 0; y < rows; ++y)
                std::memcpy(outgoing_.scanLine(y) + from * 4, incoming_.constScanLine(y) + from * 4,
                            static_cast<size_t>(passed) * 4);
            break;
        }
        case orxt::WipeDirection::TopToBottom:
        case orxt::WipeDirection::BottomToTop: {
            const int from = direction == orxt::WipeDirection::TopToBottom ? 0 : rows - passed;
            for (int y = from; y < from + passed; ++y)
                std::memcpy(outgoing_.scanLine(y), incoming_.constScanLine(y),
                            static_cast<size_t>(width) * 4);
            break;
        }
    }
}

void Compositor::mix(orxt::TransitionKind kind, double progress, orxt::WipeDirection direction) {
    progress = std::clamp(progress, 0.0, 1.0);
    const int rows = outgoing_.height();
    const int bytes = outgoing_.width() * 4;
    switch (kind) {
        case orxt::TransitionKind::Dissolve: {
            const int w = static_cast<int>(std::lround(progress * 256));
            for (int y = 0; y < rows; ++y)
                dissolveRow(outgoing_.scanLine(y), incoming_.constScanLine(y), bytes, w);
            break;
        }
        case orxt::TransitionKind::FadeBlack: {
            // Out to black over the first half, in from it over the second.
            const bool in = progress >= 0.5;
            QImage& layer = in ? incoming_ : outgoing_;
            const int k = static_cast<int>(std::lround(std::abs(1 - 2 * progress) * 256));
            for (int y = 0; y < rows; ++y) darkenRow(layer.scanLine(y), outgoing_.width(), k);
            if (in) std::swap(outgoing_, incoming_);
            break;
        }
        case orxt::TransitionKind::Wipe:
            wipe(direction, progress);
            break;
    }
    QPainter painter(&canvas_);
    painter.drawImage(0, 0, outgoing_);
    target_ = Target::Canvas;
}

Status Compositor::finish(AVPixelFormat format, const AVFrame** out) {
    const int w = canvas_.width(), h = canvas_.height();
    if (!out_ || out_->width != w || out_->height != h || out_->format != format ||
        av_frame_is_writable(out_.get()) == 0) {
        out_ = ff::makeFrame();
        out_->width = w;
        out_->height = h;
        out_->format = format;
        if (av_frame_get_buffer(out_.get(), 0) < 0) return Status::failure("out of memory");
    }
    fromRgb_.reset(sws_getCachedContext(fromRgb_.release(), w, h, AV_PIX_FMT_BGRA, w, h, format,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!fromRgb_) return Status::failure("pictures cannot be made in this pixel format");
    setColours(fromRgb_.get(), nullptr, false);
    const uint8_t* src[4] = {canvas_.constBits()};
    const int srcStride[4] = {static_cast<int>(canvas_.bytesPerLine())};
    sws_scale(fromRgb_.get(), src, srcStride, 0, h, out_->data, out_->linesize);
    out_->color_range = colours_.colorRange;
    out_->colorspace = colours_.colorSpace;
    out_->color_primaries = colours_.colorPrimaries;
    out_->color_trc = colours_.colorTransfer;
    *out = out_.get();
    return Status::success();
}

}  // namespace orxr
