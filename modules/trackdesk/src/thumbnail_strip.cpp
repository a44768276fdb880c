#include "thumbnail_strip.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QToolButton>

#include "texts.h"

namespace trackdesk {

ThumbnailStrip::ThumbnailStrip(QWidget* parent)
    : QScrollArea(parent), row_(new QWidget), layout_(new QHBoxLayout(row_)) {
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(4);
    layout_->addStretch(1);
    setWidget(row_);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

void ThumbnailStrip::reset(int count, QSize thumbnailSize) {
    for (QToolButton* b : buttons_) delete b;
    buttons_.clear();
    ready_ = 0;
    for (int i = 0; i < count; ++i) {
        auto* button = new QToolButton(row_);
        button->setIconSize(thumbnailSize);
        button->setFixedSize(thumbnailSize + QSize(8, 8));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setEnabled(false);
        layout_->insertWidget(i, button);
        buttons_.push_back(button);
    }
    setFixedHeight(count > 0 ? thumbnailSize.height() + 8 + 8 + 2 : 0);
}

void ThumbnailStrip::setThumbnail(int index, int timeMs, const QImage& image) {
    if (index < 0 || index >= static_cast<int>(buttons_.size()) || image.isNull()) return;
    QToolButton* button = buttons_[static_cast<size_t>(index)];
    button->setIcon(QPixmap::fromImage(image));
    button->setToolTip(translated("Go to %1 s", "thumb_tip").arg(timeMs / 1000.0, 0, 'f', 1));
    button->setEnabled(true);
    disconnect(button, nullptr, this, nullptr);
    connect(button, &QToolButton::clicked, this, [this, timeMs] { emit seekRequested(timeMs); });
    ++ready_;
}

}  // namespace trackdesk
