/*
 * Arranges the editor's panes in nested splitters and lets the real views take the place of
 * placeholders. The tab bar decides which preview is on show: showPreview() only changes the tab,
 * and the tab's signal then switches the stack and emits previewChanged. The setters share
 * replace(), which keeps a pane's position and reapplies full screen. An event filter on the
 * application follows the main window's state to hide or show what surrounds the preview.
 */
#include "workspace.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "editor_widget.h"
#include "project_session.h"
#include "texts.h"

namespace trackdesk {

QWidget* makePlaceholder(const QString& objectName, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // An explicit minimum overrides the one the text would ask for, so the splitters can shrink
    // the pane further.
    label->setMinimumSize(40, 30);
    label->setStyleSheet(QStringLiteral("QLabel { color: #888; background: #262626; }"));
    return label;
}

Workspace::Workspace(QStatusBar* statusBar, QWidget* parent)
    : QWidget(parent),
      statusBar_(statusBar),
      session_(new ProjectSession(this)),
      source_(new EditorWidget(statusBar)) {
    setObjectName(QStringLiteral("Trackdesk.Workspace"));
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("Trackdesk.PreviewTabs"));
    tabs_->setFocusPolicy(Qt::NoFocus);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    // The tab order, the page order in previews_ and the values of Preview must agree, since one
    // index is used for all three.
    tabs_->addTab(translated("Source", "tab_source"));
    tabs_->addTab(translated("Project", "tab_project"));
    previews_ = new QStackedWidget(this);
    previews_->addWidget(source_);
    monitor_ =
        makePlaceholder(QStringLiteral("Trackdesk.ProjectMonitorPlaceholder"),
                        translated("The project's preview", "project_placeholder"), previews_);
    previews_->addWidget(monitor_);
    // Connected after the tabs are added, so the first tab becoming current emits no
    // previewChanged; tabs and stack both start at index 0.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        previews_->setCurrentIndex(index);
        emit previewChanged(static_cast<Preview>(index));
    });

    auto* previewBox = new QWidget(this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    previewLayout->addWidget(tabs_);
    previewLayout->addWidget(previews_, 1);

    media_ = makePlaceholder(QStringLiteral("Trackdesk.MediaPlaceholder"),
                             translated("Media", "media_placeholder"), this);
    columns_ = new QSplitter(Qt::Horizontal, this);
    columns_->setChildrenCollapsible(false);
    columns_->addWidget(media_);
    columns_->addWidget(previewBox);
    // Stretch 0 against 1 gives extra width to the previews while the media panel keeps its own.
    columns_->setStretchFactor(0, 0);
    columns_->setStretchFactor(1, 1);
    columns_->setSizes({260, 1000});

    timeline_ = makePlaceholder(QStringLiteral("Trackdesk.TimelinePlaceholder"),
                                translated("The timeline", "timeline_placeholder"), this);
    rows_ = new QSplitter(Qt::Vertical, this);
    rows_->setChildrenCollapsible(false);
    rows_->addWidget(columns_);
    rows_->addWidget(timeline_);
    rows_->setStretchFactor(0, 3);
    rows_->setStretchFactor(1, 1);
    // The timeline's share of a new window: about a third of its height.
    rows_->setSizes({520, 260});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rows_);
    // Installed on the application because the top-level window can change once the workspace is
    // given a parent; window() is looked up at each event instead.
    qApp->installEventFilter(this);
}

Workspace::~Workspace() {
    // The application object may already be gone when the workspace is destroyed.
    if (QCoreApplication::instance()) qApp->removeEventFilter(this);
}

// `slot` is a reference to the member itself, so the accessors return the new widget afterwards.
// Passing the current widget must do nothing, or it would be deleted below.
void Workspace::replace(QWidget*& slot, QWidget* widget) {
    if (!widget || widget == slot) return;
    QWidget* old = slot;
    slot = widget;
    if (auto* splitter = qobject_cast<QSplitter*>(old->parentWidget())) {
        // A splitter hides a widget put in place of one not on screen yet
        // (before the window first shows); it shows unless the old one was hidden.
        const bool hidden = old->isHidden() && old->testAttribute(Qt::WA_WState_ExplicitShowHide);
        splitter->replaceWidget(splitter->indexOf(old), widget);
        widget->setHidden(hidden);
    } else if (old->parentWidget() == previews_) {
        const int index = previews_->indexOf(old);
        previews_->removeWidget(old);
        previews_->insertWidget(index, widget);
        // Removing the page on show makes the stack switch to another. Replacing the monitor at
        // index 1 with its tab selected drops the stack to page 0; this brings it back to 1.
        previews_->setCurrentIndex(tabs_->currentIndex());
    }
    // Deletion waits for the event loop, so the old widget is hidden to keep it off the screen
    // until then.
    old->deleteLater();
    old->hide();
    if (fullScreen_) followFullScreen(true);
}

void Workspace::setTimelineWidget(QWidget* timeline) { replace(timeline_, timeline); }

void Workspace::setProgramMonitor(QWidget* monitor) { replace(monitor_, monitor); }

void Workspace::setMediaPanel(QWidget* panel) { replace(media_, panel); }

void Workspace::showPreview(Preview preview) { tabs_->setCurrentIndex(static_cast<int>(preview)); }

Workspace::Preview Workspace::currentPreview() const {
    return static_cast<Preview>(tabs_->currentIndex());
}

bool Workspace::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the events of every object, hence the narrow test; returning false lets them
    // all go on. A workspace that is its own window keeps its panes in full screen.
    if (event->type() == QEvent::WindowStateChange && watched == window() && watched != this)
        followFullScreen(window()->isFullScreen());
    return false;
}

// Full screen is the picture alone: the panel, the tabs and the timeline go.
void Workspace::followFullScreen(bool fullScreen) {
    fullScreen_ = fullScreen;
    media_->setVisible(!fullScreen);
    timeline_->setVisible(!fullScreen);
    tabs_->setVisible(!fullScreen);
}

}  // namespace trackdesk
