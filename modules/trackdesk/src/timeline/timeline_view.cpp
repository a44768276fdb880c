/*
 * Widget that ties the scale, the layout, the drag and the media cache to one project session.
 * Mouse, wheel, key and drop events become edits on the session or changes of the scale. An edit
 * comes back as the session's edited signal, where projectChanged() rebuilds the layout and then
 * calls scaleChanged(), which bounds the scroll and sets the bars. Code that changes scale_ other
 * than from the scroll bar has to call scaleChanged() afterwards, or the bars and the scroll limit
 * go stale. Painting hands a TimelineScene to paintTimeline().
 */
#include "timeline_view.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "key_dispatcher.h"
#include "key_table.h"
#include "project_session.h"
#include "texts.h"
#include "timeline_drag.h"
#include "timeline_drop.h"
#include "timeline_media.h"
#include "timeline_menu.h"
#include "timeline_paint.h"
#include "transition_actions.h"

namespace trackdesk {
namespace {

using orxkeys::KeyCommand;

// Room to scroll past the end of the project, as a share of the view.
constexpr double kRoomAfterEnd = 0.3;
// Pixels one notch of the wheel scrolls.
constexpr int kWheelScroll = 60;

}  // namespace

TimelineView::TimelineView(ProjectSession* session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      media_(new TimelineMedia(this)),
      scrollBar_(new QScrollBar(Qt::Horizontal, this)),
      rowsBar_(new QScrollBar(Qt::Vertical, this)) {
    setObjectName(QStringLiteral("timelineView"));
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking no move events come while no button is down, and the cursor could not
    // change over a clip's edge.
    setMouseTracking(true);
    setAcceptDrops(true);
    setMinimumHeight(kRulerHeight + 2 * TimelineLayout::heightOf(orxt::TrackKind::Video));
    drag_ = std::make_unique<TimelineDrag>(
        *session_, layout_, scale_, [this](const QString& text) { emit statusMessage(text); });
    keys_ = std::make_unique<KeyDispatcher>(
        this, [this](KeyCommand command) { run(command); }, orxkeys::KeyScope::Timeline);
    connect(session_, &ProjectSession::edited, this, &TimelineView::projectChanged);
    connect(session_, &ProjectSession::loaded, this, [this] {
        media_->recheckFiles();
        // Clip ids start again in another project: the one named is not there.
        drag_->selectTransition(0);
        // The next projectChanged() or resize then fits the new project to the width.
        fitted_ = false;
    });
    connect(session_, &ProjectSession::playheadMoved, this, &TimelineView::playheadMoved);
    connect(session_, &ProjectSession::selectionChanged, this, qOverload<>(&QWidget::update));
    connect(media_, &TimelineMedia::changed, this, qOverload<>(&QWidget::update));
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
        // The bar holds whole pixels: at a scroll of 100.4 it reads 100, and taking that back
        // would drop the fraction.
        if (std::lround(scale_.scroll()) == value) return;
        scale_.setScroll(value);
        update();
    });
    connect(rowsBar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    projectChanged();
}

// Defined here, where TimelineDrag and KeyDispatcher are complete types, as the unique_ptr members
// need in order to delete them.
TimelineView::~TimelineView() = default;

QRect TimelineView::trackArea() const {
    const int bar = scrollBar_->sizeHint().height();
    // isVisible() is also false while the view itself is not on screen, so the width can shrink
    // once it is shown.
    const int side = rowsBar_->isVisible() ? rowsBar_->sizeHint().width() : 0;
    return QRect(kHeaderWidth, kRulerHeight, std::max(1, width() - kHeaderWidth - side),
                 std::max(1, height() - kRulerHeight - bar));
}

QRectF TimelineView::clipRect(orxt::ClipId clip) const {
    const auto found = layout_.find(clip);
    if (!found) return QRectF();
    const TrackRow& row = layout_.rows()[found->first];
    const QRect area = trackArea();
    const double left = area.left() + scale_.xAt(found->second.start);
    const double right = area.left() + scale_.xAt(found->second.end);
    // The one pixel off the top and two off the height match the box paintRow() draws. The result
    // is not cut to the view, so it may lie outside the widget.
    return QRectF(left, area.top() + row.top - rowsBar_->value() + 1, right - left, row.height - 2);
}

QRect TimelineView::hideToggle(size_t row) const {
    // Rows without an eye give an empty rectangle, which contains no point, so toggleHidden()
    // passes over them.
    if (row >= layout_.rows().size() || layout_.rows()[row].kind != orxt::TrackKind::Video)
        return QRect();
    const TrackRow& r = layout_.rows()[row];
    // The same height and place paintTimeline() gives the header, so a click meets the eye where
    // it is drawn.
    return hideToggleRect(
        QRect(0, trackArea().top() + r.top - rowsBar_->value(), kHeaderWidth, r.height));
}

QRectF TimelineView::transitionBox(orxt::ClipId before) const {
    const auto found = layout_.findTransition(before);
    if (!found) return QRectF();
    const QRect area = trackArea();
    return transitionRect(layout_.rows()[found->first], found->second, scale_)
        .translated(area.left(), area.top() - rowsBar_->value());
}

QPointF TimelineView::trackPoint(QPointF widgetPoint) const {
    const QRect area = trackArea();
    // Points above the tracks leave the rows' scroll out: with the tracks from y 30 and 100
    // scrolled, y 10 becomes -20 and still means the ruler, where adding 100 would land it on a
    // row.
    return QPointF(
        widgetPoint.x() - area.left(),
        widgetPoint.y() - area.top() + (widgetPoint.y() >= area.top() ? rowsBar_->value() : 0));
}

void TimelineView::projectChanged() {
    layout_.rebuild(session_->project());
    // Fits once per project, so later edits keep the user's zoom. trackArea() gives a width of at
    // least 1, so 1 means there is no room yet.
    if (!fitted_ && layout_.durationFrames() > 0 && trackArea().width() > 1) {
        fitted_ = true;
        scale_.fit(layout_.durationFrames(), trackArea().width());
    }
    scaleChanged();
}

void TimelineView::scaleChanged() {
    const QRect area = trackArea();
    const double content = std::max<int64_t>(layout_.durationFrames(), 1) * scale_.pixelsPerFrame();
    // 2000 pixels of content in a view of 1000 give 2000 + 300 - 1000 = 1300 to scroll; 500 pixels
    // give less than zero, so 0.
    const int maximum =
        static_cast<int>(std::max(0.0, content + area.width() * kRoomAfterEnd - area.width()));
    scale_.setScroll(std::min<double>(scale_.scroll(), maximum));
    // Setting the range or value could otherwise send valueChanged back into the scale in the
    // midst of this update.
    QSignalBlocker block(scrollBar_);
    scrollBar_->setRange(0, maximum);
    scrollBar_->setPageStep(area.width());
    scrollBar_->setSingleStep(kWheelScroll);
    scrollBar_->setValue(static_cast<int>(std::lround(scale_.scroll())));
    rowsBar_->setRange(0, std::max(0, layout_.height() - area.height()));
    rowsBar_->setPageStep(area.height());
    rowsBar_->setVisible(rowsBar_->maximum() > 0);
    update();
}

void TimelineView::playheadMoved(int64_t frame) {
    // While it plays or steps out of view, the view pages after it; a drag
    // on the ruler keeps the view where the hand is.
    const QRect area = trackArea();
    const double x = scale_.xAt(frame);
    if (!drag_->active() && (x < 0 || x >= area.width())) {
        // Puts the playhead a tenth into the view: at scroll 0 and width 1000, x 1200 gives scroll
        // 1100 and the playhead lands at 100. scaleChanged() may then trim the scroll to its
        // limit.
        scale_.setScroll(scale_.scroll() + x - area.width() * 0.1);
        scaleChanged();
    }
    update();
}

void TimelineView::zoomBy(double factor, double x) {
    scale_.zoomAbout(factor, x);
    scaleChanged();
}

void TimelineView::setZoom(double pixelsPerFrame, double scroll) {
    scale_.setPixelsPerFrame(pixelsPerFrame);
    scale_.setScroll(scroll);
    scaleChanged();
}

void TimelineView::zoomToFit() {
    // An empty project counts as one frame, since fit() ignores zero.
    scale_.fit(std::max<int64_t>(layout_.durationFrames(), 1), trackArea().width());
    scaleChanged();
}

void TimelineView::run(KeyCommand command) {
    // The zoom keys keep the playhead where it is when it is in view.
    const double playheadX = scale_.xAt(session_->playhead());
    // Out of view the playhead is no help as a fixed point, so the middle of the view is taken.
    const double anchor =
        playheadX >= 0 && playheadX <= trackArea().width() ? playheadX : trackArea().width() / 2.0;
    switch (command) {
        case KeyCommand::Split:
            return splitAtPlayhead();
        case KeyCommand::Lift:
            return removeSelection(false);
        case KeyCommand::RippleDelete:
            return removeSelection(true);
        case KeyCommand::AddDissolve:
            return addTransitionAtPlayhead(orxt::TransitionKind::Dissolve);
        case KeyCommand::AddFadeThroughBlack:
            return addTransitionAtPlayhead(orxt::TransitionKind::FadeBlack);
        case KeyCommand::AddTrack: {
            // A picture in picture, a watermark or a title goes on a track above.
            const orxt::Status status =
                session_->edit([](orxt::Editor& e) { return e.addTrack(orxt::TrackKind::Video); });
            if (!status) emit statusMessage(status.message());
            return;
        }
        case KeyCommand::Undo:
            if (!session_->undo())
                emit statusMessage(translated("Nothing to undo", "nothing_to_undo"));
            return;
        case KeyCommand::Redo:
            if (!session_->redo())
                emit statusMessage(translated("Nothing to redo", "nothing_to_redo"));
            return;
        case KeyCommand::ZoomIn:
            return zoomBy(kKeyZoom, anchor);
        case KeyCommand::ZoomOut:
            return zoomBy(1.0 / kKeyZoom, anchor);
        case KeyCommand::ZoomToFit:
            return zoomToFit();
        default:
            return;
    }
}

void TimelineView::splitAtPlayhead() {
    const int64_t at = session_->playhead();
    const auto& selection = session_->selection();
    // The selected clips under the playhead, else the top one there.
    std::vector<orxt::ClipId> targets, top;
    // Ids are gathered before the first edit: an edit rebuilds layout_, and pointers to its boxes
    // do not hold after that.
    for (size_t r = 0; r < layout_.rows().size(); ++r) {
        const ClipBox* box = layout_.clipAt(r, at);
        // A clip that starts at the playhead already has its cut there.
        if (!box || box->start == at) continue;
        if (std::find(selection.begin(), selection.end(), box->id) != selection.end())
            targets.push_back(box->id);
        if (top.empty()) top.push_back(box->id);
    }
    if (targets.empty()) targets = top;
    if (targets.empty()) {
        emit statusMessage(translated("No clip to split at the playhead", "no_clip_to_split"));
        return;
    }
    for (orxt::ClipId clip : targets) {
        // A clip linked to one split before is gone by now: it was split with it.
        if (!session_->project().clip(clip)) continue;
        const orxt::Status status =
            session_->edit([&](orxt::Editor& e) { return e.split(clip, at); });
        if (!status) emit statusMessage(status.message());
    }
}

void TimelineView::addTransitionAtPlayhead(orxt::TransitionKind kind) {
    // The snap distance in frames at this zoom, at least one, as it may round to zero when a frame
    // is many pixels wide.
    const int64_t tolerance = std::max<int64_t>(1, scale_.framesIn(TimelineDrag::kSnapReach));
    const auto before = cutNear(layout_, session_->playhead(), tolerance);
    if (!before) {
        emit statusMessage(
            translated("Put the playhead on a cut between two clips first", "no_cut_at_playhead"));
        return;
    }
    QString note;
    const orxt::Status status =
        addTransitionAt(*session_, *before, defaultTransitionFrames(session_->project()), kind,
                        orxt::WipeDirection::LeftToRight, &note);
    if (!status)
        emit statusMessage(status.message());
    else if (!note.isEmpty())
        emit statusMessage(note);
}

void TimelineView::removeSelection(bool ripple) {
    // A transition selected goes alone: its clips stay as they are.
    if (const orxt::ClipId t = drag_->selectedTransition(); t && layout_.findTransition(t)) {
        drag_->selectTransition(0);
        const orxt::Status status =
            session_->edit([&](orxt::Editor& e) { return e.removeTransition(t); });
        if (!status) emit statusMessage(status.message());
        update();
        return;
    }
    // A copy, so the list stays the same even if the edit changes the session's selection.
    const std::vector<orxt::ClipId> clips = session_->selection();
    if (clips.empty()) {
        emit statusMessage(translated("Select the clips to remove first", "nothing_selected"));
        return;
    }
    const orxt::Status status = session_->edit(
        [&](orxt::Editor& e) { return ripple ? e.rippleDelete(clips) : e.lift(clips); });
    if (!status) emit statusMessage(status.message());
    // Also reached when the edit failed: the message is shown and the selection is cleared all the
    // same.
    session_->setSelection({});
}

void TimelineView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = trackArea();
    // Filled by position, so the order has to follow the struct; the three rectangles for headers,
    // ruler and tracks could be swapped without a compile error.
    TimelineScene scene{session_->project(),
                        layout_,
                        scale_,
                        *media_,
                        [this](const orxt::Clip& clip) { return session_->mediaFile(clip); },
                        QRect(0, area.top(), kHeaderWidth, area.height()),
                        QRect(area.left(), 0, area.width(), kRulerHeight),
                        area,
                        rowsBar_->value(),
                        session_->playhead(),
                        session_->selection(),
                        drag_->outline(),
                        drag_->selectedTransition()};
    paintTimeline(p, scene);
}

void TimelineView::resizeEvent(QResizeEvent*) {
    const int bar = scrollBar_->sizeHint().height();
    const int side = rowsBar_->sizeHint().width();
    scrollBar_->setGeometry(kHeaderWidth, height() - bar, width() - kHeaderWidth, bar);
    rowsBar_->setGeometry(width() - side, kRulerHeight, side, height() - kRulerHeight - bar);
    // Catches a project that arrived before the view had a usable width.
    if (!fitted_ && layout_.durationFrames() > 0) {
        fitted_ = true;
        scale_.fit(layout_.durationFrames(), trackArea().width());
    }
    scaleChanged();
}

bool TimelineView::toggleHidden(QPoint at) {
    for (size_t r = 0; r < layout_.rows().size(); ++r) {
        if (!hideToggle(r).contains(at)) continue;
        const size_t track = layout_.rows()[r].track;
        // The state to set, read before the edit rebuilds the rows. The return after the edit
        // matters too, as the loop must not go on over rebuilt rows.
        const bool hidden = !layout_.rows()[r].mute;
        const orxt::Status status =
            session_->edit([&](orxt::Editor& e) { return e.setTrackMute(track, hidden); });
        if (!status) emit statusMessage(status.message());
        return true;
    }
    return false;
}

void TimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (event->pos().x() < kHeaderWidth) {
        // A row scrolled up can have its eye behind the ruler's strip, where a click must not
        // reach it.
        if (event->pos().y() >= trackArea().top()) toggleHidden(event->pos());
        return;
    }
    drag_->press(inArea(event->localPos()), event->modifiers());
    update();
}

void TimelineView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = inArea(event->localPos());
    if (drag_->active()) {
        drag_->move(at, event->modifiers());
        update();
        return;
    }
    setCursor(drag_->overEdge(at) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !drag_->active()) return;
    drag_->release(inArea(event->localPos()), event->modifiers());
    update();
}

void TimelineView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int turn = delta.y() != 0 ? delta.y() : delta.x();
    if (turn == 0) return;
    if (event->modifiers() & Qt::ControlModifier) {
        // Qt counts 120 for one notch. As an exponent, two notches multiply the zoom twice and
        // half a notch by the root, so turning back undoes it, short of the zoom limits.
        const double notches = turn / 120.0;
        zoomBy(std::pow(kWheelZoom, notches), event->position().x() - trackArea().left());
    } else {
        // Turning toward the user normally gives a negative turn and moves on in time: -120 adds
        // 60 pixels.
        scale_.setScroll(scale_.scroll() - turn / 120.0 * kWheelScroll);
        scaleChanged();
    }
    event->accept();
}

void TimelineView::contextMenuEvent(QContextMenuEvent* event) {
    const std::vector<TimelineMenuEntry> entries = timelineMenuAt(*this, event->pos());
    if (entries.empty()) return;
    QMenu menu(this);
    // Each connection keeps its own copy of run. The menu lives on the stack, and exec() returns
    // once it is closed, so the chosen action runs while both exist.
    for (const TimelineMenuEntry& entry : entries)
        connect(menu.addAction(entry.text), &QAction::triggered, this, entry.run);
    menu.exec(event->globalPos());
}

void TimelineView::dragEnterEvent(QDragEnterEvent* event) {
    // Left unaccepted, a drag without usable files gets no drop event here.
    if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TimelineView::dropEvent(QDropEvent* event) {
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    dropFiles(files, event->posF());
}

bool TimelineView::dropFiles(const QStringList& files, QPointF at) {
    // Takes the nearest cut and not the frame under the pointer, as clips go in between frames: at
    // 10 pixels a frame and no scroll, 57 pixels in is cut 6, where frameAt() gives 5.
    const int64_t frame = dropFrame(layout_, scale_.cutNearest(inArea(at).x()));
    const orxt::Status status = insertFiles(*session_, files, frame);
    if (!status) emit statusMessage(status.message());
    return status.ok();
}

}  // namespace trackdesk
