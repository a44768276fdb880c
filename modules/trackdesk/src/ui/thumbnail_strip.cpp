#include "thumbnail_strip.h"

#include <QPixmap>
#include <QToolButton>
#include <algorithm>

#include "texts.h"
#include "time_format.h"

namespace trackdesk {
namespace {

constexpr int kPictureHeight = 84;
constexpr int kMargin = 4;   // around the row
constexpr int kPadding = 6;  // a button's frame around its picture
constexpr int kMinGap = 4;   // between two buttons
constexpr int kMinuteMs = 60 * 1000;

}  // namespace

ThumbnailStrip::ThumbnailStrip(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(0);
}

void ThumbnailStrip::reset(int count, QSize pictureSize, int durationMs) {
    for (QToolButton* b : buttons_) delete b;
    buttons_.clear();
    ready_ = 0;
    tenths_ = durationMs < kMinuteMs;
    pictureSize_ = pictureSize.isEmpty() ? QSize(16, 9) : pictureSize;
    // The times in a smaller type, which fits under the narrow pictures of a
    // small window.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    for (int i = 0; i < count; ++i) {
        auto* button = new QToolButton(this);
        button->setFont(small);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setEnabled(false);
        button->show();
        buttons_.push_back(button);
    }
    fitHeight();
    placeButtons();
}

void ThumbnailStrip::resizeEvent(QResizeEvent*) {
    fitHeight();
    placeButtons();
}

// The picture, its frame and the line of its time; a narrow strip, whose
// pictures are narrow, takes no more height than they need.
void ThumbnailStrip::fitHeight() {
    const int n = static_cast<int>(buttons_.size());
    int picture = 0;
    if (n > 0) {
        const int widest = std::max(1, (width() - 2 * kMargin) / n - kMinGap - kPadding);
        picture = pictureSize_.scaled(QSize(widest, kPictureHeight), Qt::KeepAspectRatio).height();
    }
    const int height = n > 0 ? std::max(1, picture) + kPadding +
                                   buttons_.front()->fontMetrics().height() + 2 * kMargin
                             : 0;
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

void ThumbnailStrip::placeButtons() {
    const int n = static_cast<int>(buttons_.size());
    if (n == 0) return;
    // Each button gets an equal share of the width; its picture is as tall as
    // the strip allows under the time and, when the share is narrower, as
    // wide as the share.
    const QFontMetrics metrics = buttons_.front()->fontMetrics();
    const int line = metrics.height();
    const int share = std::max(1, (width() - 2 * kMargin) / n);
    const int tallest = std::max(1, height() - 2 * kMargin - kPadding - line);
    const int widest = std::max(1, share - kMinGap - kPadding);
    QSize picture = pictureSize_.scaled(QSize(widest, tallest), Qt::KeepAspectRatio);
    picture = picture.expandedTo(QSize(1, 1));
    // Wide enough for its time where the share allows.
    const int text = metrics.horizontalAdvance(QStringLiteral("0:00:00")) + kPadding;
    const QSize button(std::max(picture.width() + kPadding, std::min(share - kMinGap, text)),
                       picture.height() + kPadding + line);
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
    button->setText(clockText(timeMs, tenths_));
    button->setToolTip(translated("Go to %1 s", "thumb_tip").arg(timeMs / 1000.0, 0, 'f', 1));
    button->setEnabled(true);
    disconnect(button, nullptr, this, nullptr);
    connect(button, &QToolButton::clicked, this, [this, timeMs] { emit seekRequested(timeMs); });
    ++ready_;
}

QStringList ThumbnailStrip::times() const {
    QStringList out;
    for (const QToolButton* b : buttons_) out << b->text();
    return out;
}

}  // namespace trackdesk
