// The video half of the movie item: frame requests, the shown frame, painting,
// output frames and borrowing the shown frame.

#include <QDebug>
#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ff/decoder.h"
#include "mh/interface.h"
#include "player_item2_p.h"
#include "reelview/player_item2.h"

MH_DECLARE_SLOT()

namespace orxa {

namespace {
// A frame producer waits this long for the image lock, then drops its frame.
constexpr int kUpdateLockMs = 100;
constexpr int kBorrowLockMs = 20;
// An output pass refreshes the item's own frame this often.
constexpr int kOutRefreshEvery = 250;

bool usableFrame(const ff::VFrameCtx* f) {
    return f && f->pixels_ && f->width_ > 0 && f->height_ > 0 && f->linesize_ >= 4 * f->width_;
}

// A shown frame over a malloc'ed buffer of the frame's geometry; null when
// memory or the image cannot be had.
OrxImage* newImageFor(const ff::VFrameCtx& f) {
    const size_t bytes = size_t(f.linesize_) * size_t(f.height_);
    void* buffer = std::malloc(bytes);
    if (!buffer) return nullptr;
    auto* image = new QImage(static_cast<uchar*>(buffer), f.width_, f.height_, f.linesize_,
                             QImage::Format_RGBA8888, imgCleanup, buffer);
    if (image->isNull()) {
        // A null QImage never took the buffer, so its cleanup will not run.
        delete image;
        std::free(buffer);
        return nullptr;
    }
    auto* shown = new OrxImage(image);
    shown->setOriginSize(f.originWidth_, f.originHeight_);
    return shown;
}

// Copies rows of pixels between buffers of different line sizes, never
// reading or writing past either buffer.
void copyRows(uchar* dst, qsizetype dstBytes, int dstLine, const uint8_t* src, qsizetype srcBytes,
              int srcLine, int rows) {
    const qsizetype row = std::min(dstLine, srcLine);
    for (int y = 0; y < rows; ++y) {
        const qsizetype d = qsizetype(y) * dstLine;
        const qsizetype s = qsizetype(y) * srcLine;
        if (d + row > dstBytes || s + row > srcBytes) break;
        std::memcpy(dst + d, src + s, size_t(row));
    }
}

bool hasSizeOf(const OrxImage* shown, const ff::VFrameCtx& f) {
    const QImage* image = shown ? shown->image() : nullptr;
    return image && image->width() == f.width_ && image->height() == f.height_;
}

}  // namespace

// Puts the frame into the shown image; drops it when the image lock stays busy.
bool updateShownFrame(PlayerItem2Private* pri, const std::shared_ptr<ff::VFrameCtx>& frame) {
    const ff::VFrameCtx* f = frame.get();
    if (!pri || !usableFrame(f)) return false;
    if (!pri->tryLockImage(kUpdateLockMs)) {
        qDebug("---- refresh tryLock()  failed.");
        return false;
    }
    std::unique_ptr<OrxImage> old;
    if (!hasSizeOf(pri->img_, *f)) {
        if (hasSizeOf(pri->spare_, *f)) {
            std::swap(pri->img_, pri->spare_);
            pri->img_->setOriginSize(f->originWidth_, f->originHeight_);
        } else {
            old.reset(pri->spare_);
            pri->spare_ = pri->img_;
            pri->img_ = newImageFor(*f);
        }
    }
    QImage* image = pri->img_ ? pri->img_->image() : nullptr;
    if (image) {
        // bits() does not detach: the image shares its buffer with nobody
        // outside the image lock.
        if (image->bytesPerLine() == f->linesize_) {
            Q_ASSERT_X(f->nbytes_ >= image->sizeInBytes(), "priUpdateVFrame",
                       "f->nbytes_ >= pri->img_->image()->byteCount()");
            std::memcpy(image->bits(), f->pixels_,
                        size_t(std::min<qsizetype>(f->nbytes_, image->sizeInBytes())));
        } else {
            copyRows(image->bits(), image->sizeInBytes(), image->bytesPerLine(), f->pixels_,
                     f->nbytes_, f->linesize_, f->height_);
        }
    }
    if (old) {
        const QImage* was = old->image();
        // The site the log's readers know this line by.
        MH_LOG_AT(5, "player_item2", 407, "----> del orximage: origin(%dx%d), img(%dx%d)",
                  old->originWidth(), old->originHeight(), was ? was->width() : 0,
                  was ? was->height() : 0);
        old.reset();
    }
    pri->unlockImage();
    return image != nullptr;
}

void priUpdateVFrame(PlayerItem2Private* pri, std::shared_ptr<ff::VFrameCtx> frame) {
    updateShownFrame(pri, frame);
}

void PlayerItem2::queueRepaint() {
    QMetaObject::invokeMethod(this, "slot_update", Qt::QueuedConnection);
}

// Every frame that arrived is followed by a repaint, also one the update had
// to drop while the image was borrowed: the item is painted again once the
// borrower has let go of the image.
void PlayerItem2::showAndRepaint(const std::shared_ptr<ff::VFrameCtx>& frame) {
    updateShownFrame(m_d, frame);
    queueRepaint();
}

FrameRender PlayerItem2::renderSnapshot() const {
    std::lock_guard<std::mutex> lock(renderMutex_);
    return render_;
}

void PlayerItem2::playVFrame(FrameFor ffor, const FramePts& pts, QPainter* painter) {
    {
        std::lock_guard<std::mutex> lock(renderMutex_);
        render_ = pts.render;
    }
    std::shared_ptr<ff::VFrameCtx> frame;
    {
        // Held while the decoder is used so that memoryLimit, cycle_* and
        // setMovie never close or replace it under a running request.
        std::lock_guard<std::mutex> lock(decoderMutex_);
        ff::FFDecoder* dec = m_d->vdec_;
        if (!dec) return;
        // A seek only asks: the decoder opens on its own thread.
        openIfClosed(dec, m_d->ctx_, m_d->videoIndex_, ff::MediaType_Video,
                     ffor == FrameFor_Seek ? OpenOn::FirstRequest : OpenOn::ThisThread);
        ff::RequireVideoFrame req;
        req.time_ = ff::Rational{pts.timeMs, 1000};
        req.exact_ = 1;
        req.reserved_ = 0;
        switch (ffor) {
            case FrameFor_Play:
                req.divider_ = dec->getImageDivider(ff::MemoryMode_Preview);
                frame = dec->getVideoFrame(req);
                break;
            case FrameFor_Out:
                req.divider_ = dec->getImageDivider(ff::MemoryMode_Output);
                frame = dec->getVideoFrame(req);
                break;
            default: {
                Q_ASSERT_X(ffor == FrameFor_Seek, "playVFrame", "ffor == FrameFor_Seek");
                req.divider_ = dec->getImageDivider(ff::MemoryMode_Preview);
                // The item outlives the callback: it destroys its decoders,
                // which finish their callbacks, before it is gone.
                dec->getVideoFrameAsync(req, [this](std::shared_ptr<ff::VFrameCtx> f) {
                    if (f) showAndRepaint(f);
                });
                return;
            }
        }
    }

    if (ffor == FrameFor_Out && !frame) {
        MH_LOG_AT(2, "player_item2", 447, "---> 帧为空");  // a site the log's readers know
        return;
    }
    if (!frame) return;
    if (ffor == FrameFor_Play || !painter) {
        showAndRepaint(frame);
        return;
    }
    // The remainder keeps the dividend's sign: 0, 250, -250 ... refresh.
    if (pts.frameNo % kOutRefreshEvery == 0) showAndRepaint(frame);

    QPaintDevice* device = painter->device();
    Q_ASSERT_X(device && device->devType() == QInternal::Image, "playVFrame", "device");
    if (device && device->devType() == QInternal::Image && pts.toDevice) {
        auto* target = static_cast<QImage*>(device);
        if (target->width() == frame->width_ && target->height() == frame->height_) {
            copyFrameToDevice(*frame, target);
            return;
        }
    }
    drawOutFrame(*frame, painter);
}

void PlayerItem2::copyFrameToDevice(const ff::VFrameCtx& frame, QImage* device) {
    if (!usableFrame(&frame)) return;
    uchar* dst = device->bits();
    const qsizetype dstBytes = device->sizeInBytes();
    if (device->bytesPerLine() == frame.linesize_)
        std::memcpy(dst, frame.pixels_, size_t(std::min<qsizetype>(frame.nbytes_, dstBytes)));
    else
        copyRows(dst, dstBytes, device->bytesPerLine(), frame.pixels_, frame.nbytes_,
                 frame.linesize_, frame.height_);
}

void PlayerItem2::drawOutFrame(const ff::VFrameCtx& frame, QPainter* painter) {
    if (!usableFrame(&frame)) return;
    FrameRender render = renderSnapshot();
    // Drawn straight from the decoder's buffer, without a copy.
    QImage wrapped(static_cast<const uchar*>(frame.pixels_), frame.width_, frame.height_,
                   frame.linesize_, QImage::Format_RGBA8888);
    auto callDraw = [&](QImage* image) {
        if (render.draw) render.draw(&render, this, painter, image, render.drawArg);
    };
    if (painter->transform().type() == QTransform::TxNone) {
        if (render.mode != 0)
            callDraw(&wrapped);
        else
            painter->drawImage(QPoint(0, 0), wrapped);
        return;
    }
    if (isMvClipped()) {
        const QRect clip = clipRect_;
        const int w = clip.width();
        const int h = clip.height();
        if (render.mode != 0) {
            painter->translate(-(w / 2), -(h / 2));
            QImage part = wrapped.copy(clip);
            callDraw(&part);
        } else {
            painter->drawImage(QPoint(-(w / 2), -(h / 2)), wrapped,
                               QRect(clip.left(), clip.top(), w, h));
        }
        return;
    }
    const int W = frame.width_;
    const int H = frame.height_;
    if (render.mode != 0) {
        painter->translate(-(W / 2), -(H / 2));
        callDraw(&wrapped);
    } else {
        painter->drawImage(QPoint(-(W / 2), -(H / 2)), wrapped);
    }
}

void PlayerItem2::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    FrameRender render = renderSnapshot();
    ImageLockGuard lock(m_d);
    if (!m_d->img_) {
        painter->fillRect(boundingRect(), Qt::black);
        return;
    }
    QImage* image = m_d->img_->image();
    if (!isMvClipped()) {
        if (render.mode != 0) {
            if (render.draw) render.draw(&render, this, painter, image, render.drawArg);
        } else {
            painter->drawImage(boundingRect(), *image,
                               QRectF(0, 0, image->width(), image->height()));
        }
        return;
    }
    // The clip rectangle is in origin pixels; the shown image may be reduced.
    QRect source = clipRect_;
    const int d = m_d->img_->divider();
    if (d > 1)
        source =
            QRect(source.left() / d, source.top() / d, source.width() / d, source.height() / d);
    if (render.mode != 0) {
        QImage part = image->copy(source);
        if (render.draw) render.draw(&render, this, painter, &part, render.drawArg);
    } else {
        painter->drawImage(boundingRect(), *image, source);
    }
}

QImage* PlayerItem2::lockCurrentImage() const {
    if (!m_d->tryLockImage(kBorrowLockMs)) return nullptr;
    if (m_d->img_) return m_d->img_->image();
    m_d->unlockImage();
    return nullptr;
}

void PlayerItem2::unlockImage(const QImage* image) const {
    if (image) m_d->unlockImage();
}

QSize PlayerItem2::currentImageSize(bool origin) const {
    const OrxImage* shown = m_d->img_;
    if (!shown) return QSize(-1, -1);
    if (origin) return QSize(shown->originWidth(), shown->originHeight());
    return shown->image()->size();
}

QRect PlayerItem2::movieFrameRect() const {
    const QImage* image = lockCurrentImage();
    if (!image) return QRect();
    const QRect rect(0, 0, image->width(), image->height());
    unlockImage(image);
    return rect;
}

}  // namespace orxa
