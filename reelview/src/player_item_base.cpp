#include "reelview/player_item_base.h"

#include <QDebug>
#include <QTransform>

PlayerItemBase::PlayerItemBase(QGraphicsItem* parent) : QGraphicsObject(parent) {}

QRectF PlayerItemBase::boundingRect() const {
    if (isMvClipped()) return QRectF(0, 0, clipRect_.width(), clipRect_.height());
    return QRectF(0, 0, mvWidth_, mvHeight_);
}

QRect PlayerItemBase::clipRect() const {
    if (isMvClipped()) return clipRect_;
    return QRect(0, 0, mvWidth_, mvHeight_);
}

bool PlayerItemBase::isMvClipped() const { return clipRect_.isValid(); }

void PlayerItemBase::scale(double sx, double sy) {
    setTransform(QTransform::fromScale(sx, sy), true);
}

void PlayerItemBase::scaleToSize(const QSizeF& size) {
    targetSize_ = size;
    setTransform(QTransform());
    const QRectF bounds = boundingRect();
    const double sx = size.width() / bounds.width();
    const double sy = size.height() / bounds.height();
    if (clipMode_) {
        const double k = sy > sx ? sx : sy;
        shownWidth_ = bounds.width() * k;
        shownHeight_ = bounds.height() * k;
        scale(k, k);
    } else {
        shownWidth_ = size.width();
        shownHeight_ = size.height();
        scale(sx, sy);
    }
    setPos(-shownWidth_ * 0.5, -shownHeight_ * 0.5);
}

void PlayerItemBase::updateClipRect(const QRect& rect, bool clipMode) {
    qDebug() << "************ " << rect << (clipMode ? "true" : "false");
    // The bounding rectangle follows the clip rectangle; the scene's index
    // must hear of it before it changes.
    prepareGeometryChange();
    clipMode_ = clipMode;
    clipRect_ = rect;
    // Before a caller has given a target size there is nothing to fit to:
    // fitting to (-1, -1) would mirror the item and shrink it to a speck.
    if (targetSize_.width() > 0 && targetSize_.height() > 0) scaleToSize(targetSize_);
    update(QRectF());
}

void PlayerItemBase::setClipRect(const QRect& rect) { updateClipRect(rect, clipMode_); }

void PlayerItemBase::setClipMode(bool clipMode) { updateClipRect(clipRect_, clipMode); }

void PlayerItemBase::setMovieSize(int width, int height) {
    if (width == mvWidth_ && height == mvHeight_) return;
    prepareGeometryChange();
    mvWidth_ = width;
    mvHeight_ = height;
}
