/*
 * Lets the user add, edit and restyle subtitle cues by double-clicking in the timeline view. The
 * event filter passes left double-clicks to doubleClicked(), which opens the style dialog, an
 * existing cue or a new one made by addCueAt(). editCue() lays a text editor over the cue, and the
 * same filter watches that editor until finish() keeps or drops its text. Only one editor is open
 * at a time, as editCue() finishes the earlier one first.
 */
#include "cue_editing.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "orxt/subtitle_track.h"
#include "project_session.h"
#include "subtitle_actions.h"
#include "timeline_view.h"

namespace trackdesk {

CueEditing::CueEditing(TimelineView* view) : QObject(view), view_(view) {
    view->installEventFilter(this);
}

bool CueEditing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && doubleClicked(mouse->localPos())) return true;
    }
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Shift+Enter is let through to the editor, which breaks the line.
        if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
            finish(true);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            finish(false);
            return true;
        }
    }
    // Losing the focus keeps the text, as Enter does, but the event still goes on to the editor.
    if (watched == editor_ && event->type() == QEvent::FocusOut) finish(true);
    return QObject::eventFilter(watched, event);
}

bool CueEditing::doubleClicked(QPointF at) {
    const TimelineLayout& layout = view_->layout();
    const QRect area = view_->trackArea();
    // Rows are counted from below the ruler, so its height is taken off first.
    const std::optional<size_t> row = layout.rowAt(int(at.y()) - TimelineView::kRulerHeight);
    if (!row || layout.rows()[*row].kind != orxt::TrackKind::Subtitle) return false;
    const TrackRow& r = layout.rows()[*row];
    // Left of the track area lies the track's header.
    if (at.x() < area.left()) {
        editSubtitleStyle(view_->window(), view_->session(), r.track);
        return true;
    }
    for (const ClipBox& clip : r.clips) {
        if (view_->clipRect(clip.id).contains(at)) return editCue(clip.id);
    }
    const int64_t frame = view_->scale().frameAt(at.x() - area.left());
    const std::optional<orxt::ClipId> added = addCueAt(r.track, std::max<int64_t>(0, frame));
    return added && editCue(*added);
}

std::optional<orxt::ClipId> CueEditing::addCueAt(size_t track, int64_t frame) {
    ProjectSession& session = view_->session();
    const orxt::Project& project = session.project();
    const int64_t start = project.unitsAtFrame(orxt::TrackKind::Subtitle, frame);
    // The new cue lasts kNewCueMs unless another starts sooner: at 5000 with the next cue at 6200,
    // it ends at 6200 instead of 7000. Stopping at the first later cue relies on the cues being in
    // time order.
    int64_t end = start + kNewCueMs;
    for (const orxt::SubtitleCue& cue : orxt::subtitleCues(project.track(track))) {
        if (cue.startMs > start) {
            end = std::min(end, cue.startMs);
            break;
        }
    }
    const orxt::Status s = session.edit(
        [&](orxt::Editor& editor) { return editor.addCue(track, start, end, QString()); });
    if (!s) {
        emit view_->statusMessage(s.message());
        return std::nullopt;
    }
    const orxt::Track& t = session.project().track(track);
    // The edit returns only a status, so the new cue is found by position: item durations are
    // added up until a clip begins exactly at start.
    int64_t at = 0;
    for (const orxt::Item& item : t.items) {
        if (at == start && std::holds_alternative<orxt::Clip>(item))
            return std::get<orxt::Clip>(item).id;
        at += orxt::itemDuration(item);
    }
    return std::nullopt;
}

bool CueEditing::editCue(orxt::ClipId cue) {
    // Done before the clip is looked up, because keeping the earlier text edits the project that
    // the pointer would point into.
    finish(true);
    const orxt::Clip* clip = view_->session().project().clip(cue);
    const QRectF box = view_->clipRect(cue);
    if (!clip || box.isEmpty()) return false;
    editing_ = cue;
    editor_ = new QPlainTextEdit(view_);
    editor_->setObjectName(QStringLiteral("cueTextEditor"));
    editor_->setPlainText(clip->text);
    // At least wide and tall enough for two lines of text, however far out
    // the timeline is zoomed.
    QRect place = box.toAlignedRect();
    place.setWidth(std::max(place.width(), 240));
    place.setHeight(std::max(place.height(), 2 * editor_->fontMetrics().height() + 12));
    editor_->setGeometry(place);
    editor_->installEventFilter(this);
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
    return true;
}

void CueEditing::finish(bool keep) {
    if (!editor_) return;
    QPlainTextEdit* editor = editor_;
    // Cleared before anything else, since hiding the editor can take its focus and so lead back
    // here; a second call then returns at once.
    editor_ = nullptr;
    editor->removeEventFilter(this);
    const QString text = editor->toPlainText().trimmed();
    const orxt::Clip* clip = view_->session().project().clip(editing_);
    // The cue may have been removed while its editor was open, and unchanged text makes no edit.
    if (keep && clip && clip->text != text) {
        const orxt::ClipId cue = editing_;
        const orxt::Status s =
            view_->session().edit([&](orxt::Editor& e) { return e.setCueText(cue, text); });
        if (!s) emit view_->statusMessage(s.message());
    }
    editor->hide();
    // Deletion waits for the event loop, as this may be running inside one of the editor's own
    // events.
    editor->deleteLater();
    editing_ = 0;
}

}  // namespace trackdesk
