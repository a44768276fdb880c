/*
 * Shows a text in a permanent status bar label until another movie replaces the one it belongs to.
 * show() forgets the remembered movie, and movieShown() remembers the next non-empty path.
 */
#include "status_notice.h"

#include <QLabel>
#include <QStatusBar>

namespace panelhub {

StatusNotice::StatusNotice(QStatusBar* bar) : QObject(bar), label_(new QLabel(bar)) {
    label_->setObjectName(QStringLiteral("Panelhub56.Notice"));
    label_->hide();
    bar->addPermanentWidget(label_);
}

void StatusNotice::show(const QString& text) {
    label_->setText(text);
    label_->setVisible(!text.isEmpty());
    noticeMovie_.clear();
}

// isHidden() concerns the label's own flag, so the text is reported even while the window is not
// yet on screen.
QString StatusNotice::text() const { return label_->isHidden() ? QString() : label_->text(); }

void StatusNotice::movieShown(const QString& path) {
    if (label_->isHidden() || path.isEmpty()) return;
    if (noticeMovie_.isEmpty()) {
        noticeMovie_ = path;
        return;
    }
    if (path != noticeMovie_) show(QString());
}

}  // namespace panelhub
