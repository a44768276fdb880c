#include "full_screen_controls.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

namespace trackdesk {
namespace {

// The band at the bottom of the screen where a moving pointer calls the
// controls, over their own height.
constexpr int kRevealBand = 48;

}  // namespace

FullScreenControls::FullScreenControls(QWidget* editor, QWidget* controls, QBoxLayout* layout)
    : QObject(editor),
      editor_(editor),
      controls_(controls),
      layout_(layout),
      hide_(new QTimer(this)) {
    hide_->setSingleShot(true);
    hide_->setInterval(kHideAfterMs);
    connect(hide_, &QTimer::timeout, this, [this] {
        // The pointer resting on the controls keeps them.
        if (controls_ && controls_->isVisible() && controls_->geometry().contains(pointer_))
            hide_->start();
        else
            conceal();
    });
    qApp->installEventFilter(this);
}

FullScreenControls::~FullScreenControls() {
    if (QCoreApplication::instance()) qApp->removeEventFilter(this);
}

bool FullScreenControls::controlsShown() const { return controls_ && controls_->isVisible(); }

bool FullScreenControls::pointerHidden() const {
    return editor_ && editor_->testAttribute(Qt::WA_SetCursor) &&
           editor_->cursor().shape() == Qt::BlankCursor;
}

bool FullScreenControls::eventFilter(QObject* watched, QEvent* event) {
    if (!editor_ || !controls_ || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::WindowStateChange:
            if (widget == editor_->window()) follow(widget->isFullScreen());
            break;
        case QEvent::Resize:
        case QEvent::LayoutRequest:  // the controls' height follows their width
            if ((widget == editor_ || widget == controls_) && fullScreen_ && controls_->isVisible())
                place();
            break;
        case QEvent::MouseMove:
            if (fullScreen_ && (widget == editor_ || editor_->isAncestorOf(widget)))
                pointerMoved(editor_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPos()));
            break;
        default:
            break;
    }
    return false;
}

void FullScreenControls::follow(bool fullScreen) {
    if (fullScreen == fullScreen_) return;
    fullScreen_ = fullScreen;
    if (fullScreen) {
        // Out of the layout: the picture takes the whole screen and the
        // controls float over its bottom.
        index_ = layout_->indexOf(controls_);
        layout_->removeWidget(controls_);
        margins_ = layout_->contentsMargins();
        layout_->setContentsMargins(0, 0, 0, 0);
        // Floating, the controls keep off the screen's edges.
        if (controls_->layout()) controls_->layout()->setContentsMargins(margins_);
        controls_->setAutoFillBackground(true);
        // Pointer moves without a button reach only widgets that track them.
        editor_->setMouseTracking(true);
        for (QWidget* w : editor_->findChildren<QWidget*>()) w->setMouseTracking(true);
        conceal();
        return;
    }
    hide_->stop();
    editor_->unsetCursor();
    layout_->setContentsMargins(margins_);
    if (controls_->layout()) controls_->layout()->setContentsMargins(0, 0, 0, 0);
    controls_->setAutoFillBackground(false);
    layout_->insertWidget(index_ < 0 ? layout_->count() : index_, controls_);
    controls_->show();
}

void FullScreenControls::pointerMoved(const QPoint& inEditor) {
    pointer_ = inEditor;
    // The pointer shows while it moves, and goes with the controls.
    editor_->unsetCursor();
    const int band = controls_->sizeHint().height() + kRevealBand;
    if (controls_->isVisible() || inEditor.y() >= editor_->height() - band)
        reveal();
    else
        hide_->start();
}

void FullScreenControls::reveal() {
    if (!controls_->isVisible()) {
        // Controls made since full screen began (a new movie's thumbnails)
        // report pointer moves too.
        for (QWidget* w : controls_->findChildren<QWidget*>()) w->setMouseTracking(true);
        place();
        controls_->show();
        controls_->raise();
    }
    hide_->start();
}

void FullScreenControls::conceal() {
    hide_->stop();
    controls_->hide();
    editor_->setCursor(Qt::BlankCursor);
}

void FullScreenControls::place() {
    const int height = controls_->sizeHint().height();
    controls_->setGeometry(0, editor_->height() - height, editor_->width(), height);
}

}  // namespace trackdesk
