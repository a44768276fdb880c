#include "preview_view.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QResizeEvent>
#include <QWheelEvent>

#include "reelview/player_item2.h"

namespace trackdesk {

PreviewView::PreviewView(QWidget* parent) : QGraphicsView(parent) {
    setScene(new QGraphicsScene(this));
    setBackgroundBrush(Qt::black);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setFocusPolicy(Qt::NoFocus);
    // Small: the picture gives way first when the window is small.
    setMinimumSize(192, 108);
}

void PreviewView::setItem(orxa::PlayerItem2* item) {
    if (item_ && item_ != item) scene()->removeItem(item_);
    item_ = item;
    if (item_) {
        item_->setClipMode(true);  // keep the movie's aspect ratio
        scene()->addItem(item_);
    }
    fitItem();
}

void PreviewView::fitItem() {
    const QSize size = viewport()->size();
    // The item centres itself on the scene's origin; the scene rectangle is
    // centred there too, so the view shows it without scrolling.
    scene()->setSceneRect(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height());
    if (item_) item_->scaleToSize(QSizeF(size));
    centerOn(0, 0);
}

void PreviewView::setSmooth(bool smooth) {
    setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    viewport()->update();
}

QRect PreviewView::itemRectInViewport() const {
    if (!item_) return QRect();
    const QRectF scene = item_->mapRectToScene(item_->boundingRect());
    return mapFromScene(scene).boundingRect().intersected(viewport()->rect());
}

void PreviewView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    fitItem();
}

void PreviewView::wheelEvent(QWheelEvent* event) {
    // The picture never scrolls: the wheel moves through the movie.
    event->accept();
    if (const int notches = wheel_.add(event)) emit wheelNotches(notches);
}

void PreviewView::paintEvent(QPaintEvent* event) {
    QElapsedTimer timer;
    timer.start();
    QGraphicsView::paintEvent(event);
    paintNs_ += timer.nsecsElapsed();
    ++paints_;
    if (onPainted_) onPainted_();
}

}  // namespace trackdesk
