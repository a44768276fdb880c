/*
 * Fills a row with one tool button per thumbnail, all of one size, fitted to the strip's width.
 * reset makes disabled buttons without pictures; setThumbnail then fills them by index in any
 * order and wires the click to seekRequested. placeButtons computes the geometry anew after a
 * reset and at each resize.
 */
#include "thumbnail_strip.h"

#include <QPixmap>
#include <QToolButton>
#include <algorithm>

#include "texts.h"

namespace trackdesk {
namespace {

constexpr int kStripHeight = 96;
constexpr int kMargin = 4;   // around the row
constexpr int kPadding = 6;  // a button's frame around its picture
constexpr int kMinGap = 4;   // between two buttons

}  // namespace

ThumbnailStrip::ThumbnailStrip(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Takes no height until reset makes places.
    setFixedHeight(0);
}

void ThumbnailStrip::reset(int count, QSize pictureSize) {
    for (QToolButton* b : buttons_) delete b;
    buttons_.clear();
    ready_ = 0;
    // Only the proportions matter here, as placeButtons scales the size; 16:9 stands in for an
    // empty one.
    pictureSize_ = pictureSize.isEmpty() ? QSize(16, 9) : pictureSize;
    for (int i = 0; i < count; ++i) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setEnabled(false);
        // Qt leaves a child hidden when it is created after its parent was shown.
        button->show();
        buttons_.push_back(button);
    }
    setFixedHeight(count > 0 ? kStripHeight : 0);
    placeButtons();
}

void ThumbnailStrip::resizeEvent(QResizeEvent*) { placeButtons(); }

void ThumbnailStrip::placeButtons() {
    const int n = static_cast<int>(buttons_.size());
    if (n == 0) return;
    // Each button gets an equal share of the width; its picture is as tall as
    // the strip allows and, when the share is narrower, as wide as the share.
    const int share = std::max(1, (width() - 2 * kMargin) / n);
    const int tallest = std::max(1, height() - 2 * kMargin - kPadding);
    const int widest = std::max(1, share - kMinGap - kPadding);
    // With a width of 808 and 10 buttons the share is 80, leaving 70 by 82 for a picture; a 16:9
    // one becomes 70 by 39 and its button 76 by 45.
    QSize picture = pictureSize_.scaled(QSize(widest, tallest), Qt::KeepAspectRatio);
    picture = picture.expandedTo(QSize(1, 1));
    const QSize button = picture + QSize(kPadding, kPadding);
    const int top = (height() - button.height()) / 2;
    for (int i = 0; i < n; ++i) {
        QToolButton* b = buttons_[static_cast<size_t>(i)];
        b->setIconSize(picture);
        const int centre = kMargin + share * i + share / 2;
        b->setGeometry(centre - button.width() / 2, top, button.width(), button.height());
    }
}

void ThumbnailStrip::setThumbnail(int index, int timeMs, const QImage& image) {
    if (index < 0 || index >= static_cast<int>(buttons_.size()) || image.isNull()) return;
    QToolButton* button = buttons_[static_cast<size_t>(index)];
    button->setIcon(QPixmap::fromImage(image));
    button->setToolTip(translated("Go to %1 s", "thumb_tip").arg(timeMs / 1000.0, 0, 'f', 1));
    button->setEnabled(true);
    // Drops the earlier connection, so a place filled twice seeks once, to its newer time.
    disconnect(button, nullptr, this, nullptr);
    connect(button, &QToolButton::clicked, this, [this, timeMs] { emit seekRequested(timeMs); });
    ++ready_;
}

}  // namespace trackdesk
