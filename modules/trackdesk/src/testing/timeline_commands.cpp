/*
 * Lets the console read the timeline widget as text and work it by mouse events, menu entries and
 * file drops. A script would first ask for the state, take a clip's box from it, and use those
 * widget pixels as the coordinates of the next command. Handlers pass through onTimeline, which
 * checks the thread, fetches the view and decodes the argument. Mouse commands go through Qt's
 * event delivery and so through the widget's own handlers, while the menu and drop commands call
 * the functions behind those actions directly.
 */
#include "timeline_commands.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>

#include "mh/interface.h"
#include "module_support.h"
#include "project_session.h"
#include "timeline_drag.h"
#include "timeline_media.h"
#include "timeline_menu.h"
#include "timeline_view.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

// Rounds each of the four values by itself: x 10.4, y 20.5, width 99.6 and height 30 become
// "10,21,100,30".
QString rectText(const QRectF& r) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(qRound(r.x()))
        .arg(qRound(r.y()))
        .arg(qRound(r.width()))
        .arg(qRound(r.height()));
}

// Builds the answer in three lists so that the fixed keys come first, then the rows, then the
// boxes of clips, transitions and toggles. Clips and rows come from the layout, the selection and
// playhead from the session, so the text shows what both hold at this moment.
QStringList stateOf(TimelineView& view, ProjectSession& session) {
    const TimelineLayout& layout = view.layout();
    QStringList ids, lines, offline;
    int clips = 0;
    for (const TrackRow& row : layout.rows())
        for (const ClipBox& box : row.clips) {
            ++clips;
            // The box is asked from the view by id, which gives it in the widget pixels that the
            // mouse command takes.
            lines << QStringLiteral("clip.%1=%2").arg(box.id).arg(rectText(view.clipRect(box.id)));
            const orxt::Clip* clip = session.project().clip(box.id);
            // Subtitle clips are left out before the media lookup. The null test covers an id that
            // the layout holds but the project does not give a clip for.
            if (row.kind != orxt::TrackKind::Subtitle && clip &&
                view.media().offline(session.mediaFile(*clip)))
                offline << QString::number(box.id);
        }
    for (orxt::ClipId id : session.selection()) ids << QString::number(id);
    QStringList rows;
    for (size_t r = 0; r < layout.rows().size(); ++r) {
        // A transition is keyed by the clip before it, the same id that selectedTransition
        // reports.
        for (const TransitionBox& t : layout.rows()[r].transitions)
            lines << QStringLiteral("transition.%1=%2")
                         .arg(t.before)
                         .arg(rectText(view.transitionBox(t.before)));
        // Rows with an empty toggle rectangle get no line, so a reader must allow for missing
        // hide.<row> keys. The flag in front of the box is the row's mute value.
        if (const QRect toggle = view.hideToggle(r); !toggle.isEmpty())
            lines << QStringLiteral("hide.%1=%2:%3")
                         .arg(r)
                         .arg(layout.rows()[r].mute ? 1 : 0)
                         .arg(rectText(toggle));
        QStringList members;
        for (const ClipBox& box : layout.rows()[r].clips) members << QString::number(box.id);
        const orxt::TrackKind kind = layout.rows()[r].kind;
        // A video row holding clips 3 and 7 gives "row.0=video:3,7"; a row without clips keeps its
        // line and ends after the colon.
        rows << QStringLiteral("row.%1=%2:%3")
                    .arg(r)
                    .arg(kind == orxt::TrackKind::Video      ? "video"
                         : kind == orxt::TrackKind::Audio    ? "audio"
                         : kind == orxt::TrackKind::Subtitle ? "subtitle"
                                                             : "other")
                    .arg(members.join(','));
    }
    // The widget's corner in window coordinates. Adding it to a clip's box places that box in the
    // window.
    const QPoint origin = view.mapTo(view.window(), QPoint(0, 0));
    QStringList out{QStringLiteral("rows=%1").arg(layout.rows().size()),
                    QStringLiteral("clips=%1").arg(clips),
                    QStringLiteral("pixelsPerFrame=%1").arg(view.scale().pixelsPerFrame()),
                    QStringLiteral("scroll=%1").arg(view.scale().scroll()),
                    QStringLiteral("playhead=%1").arg(session.playhead()),
                    QStringLiteral("selection=%1").arg(ids.join(',')),
                    QStringLiteral("selectedTransition=%1").arg(view.drag().selectedTransition()),
                    QStringLiteral("thumbnails=%1").arg(view.media().thumbnailsMade()),
                    QStringLiteral("waiting=%1").arg(view.media().waiting()),
                    QStringLiteral("offline=%1").arg(offline.join(',')),
                    QStringLiteral("place=%1").arg(rectText(QRectF(origin, view.size()))),
                    QStringLiteral("tracks=%1").arg(rectText(view.trackArea()))};
    return out + rows + lines;
}

// Sends one left-button event and returns after the view has handled it, so the events of a
// gesture keep their order. `at` is in widget pixels; the global position is derived from it,
// rounded to whole pixels.
void send(TimelineView& view, QEvent::Type type, QPointF at, Qt::KeyboardModifiers keys) {
    // Qt's convention: a move names no button as its cause but lists the held one, and a release
    // names the button while no longer listing it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.mapToGlobal(at.toPoint()), button, held, keys);
    QApplication::sendEvent(&view, &event);
}

// "click x y [keys]" or "drag x1 y1 x2 y2 [keys]"; false when it is neither.
bool mouse(TimelineView& view, const QStringList& words) {
    const bool drag = words.value(0) == QLatin1String("drag");
    if (!drag && words.value(0) != QLatin1String("click")) return false;
    const int numbers = drag ? 4 : 2;
    // Guards the indexing below: a click needs three words and a drag five, counting the verb. A
    // missing key word is allowed and means no modifier.
    if (words.size() < 1 + numbers) return false;
    const QString keyWord = words.value(1 + numbers);
    const Qt::KeyboardModifiers keys = keyWord == QLatin1String("shift")  ? Qt::ShiftModifier
                                       : keyWord == QLatin1String("ctrl") ? Qt::ControlModifier
                                                                          : Qt::NoModifier;
    const QPointF from(words[1].toDouble(), words[2].toDouble());
    const QPointF to = drag ? QPointF(words[3].toDouble(), words[4].toDouble()) : from;
    send(view, QEvent::MouseButtonPress, from, keys);
    // A hand passes every few pixels on the way.
    const int steps = drag ? 8 : 0;
    // "drag 10 20 90 20" moves to x 20, 30 and so on up to 90. The last step lands exactly on the
    // target, so the release happens where the last move ended. A click has zero steps and sends
    // no move.
    for (int i = 1; i <= steps; ++i)
        send(view, QEvent::MouseMove, from + (to - from) * i / steps, keys);
    send(view, QEvent::MouseButtonRelease, to, keys);
    return true;
}

// Wraps f as a command handler that gets the view of the moment and the argument as a QString. The
// getter is copied into the handler and called at each run, so a view replaced since registration
// is not used.
template <typename F>
mh::Commands::Handler onTimeline(const std::function<TimelineView*()>& timeline, F f) {
    return [timeline, f](const mh::Value& v) -> mh::ValueList {
        // Comes before the getter, since widgets may be touched on the GUI thread only.
        if (!orxmod::onGuiThread()) {
            MH_LOG(2, "timeline commands run on the GUI thread only");
            return {};
        }
        TimelineView* view = timeline();
        if (!view) return {};
        return f(*view, QString::fromUtf8(v.toText().c_str()));
    };
}

}  // namespace

void addTimelineCommands(mh::Commands* commands, std::function<TimelineView*()> timeline) {
    commands->add("trackdesk.timelineView",
                  onTimeline(timeline, [](TimelineView& view, const QString&) {
                      mh::ValueList out;
                      for (const QString& line : stateOf(view, view.session()))
                          out.emplace_back(line.toUtf8().constData());
                      return out;
                  }));
    commands->add(
        "trackdesk.timelineMouse",
        onTimeline(timeline, [](TimelineView& view, const QString& text) {
            return mh::ValueList{mh::Value(mouse(view, text.split(' ', Qt::SkipEmptyParts)))};
        }));
    commands->add("trackdesk.timelineMenu",
                  onTimeline(timeline, [](TimelineView& view, const QString& text) {
                      const QStringList words = text.split(' ', Qt::SkipEmptyParts);
                      // Missing coordinates answer an empty list, which differs from the single
                      // false for an entry that is not in the menu.
                      if (words.size() < 2) return mh::ValueList{};
                      const QPointF at(words[0].toDouble(), words[1].toDouble());
                      // Entry names may contain spaces, so the words after the coordinates are
                      // joined again with single spaces and must equal the entry's text exactly.
                      const QString chosen = words.mid(2).join(' ');
                      mh::ValueList out;
                      for (const TimelineMenuEntry& entry : timelineMenuAt(view, at)) {
                          if (chosen.isEmpty()) {
                              out.emplace_back(entry.text.toUtf8().constData());
                          } else if (entry.text == chosen) {
                              // Returns right after running, so a second entry with the same text
                              // is not run and the list is not used once the action may have
                              // changed the timeline.
                              entry.run();
                              return mh::ValueList{mh::Value(true)};
                          }
                      }
                      // Reached with a name only when no entry matched; without a name, the
                      // collected texts are the answer, empty if the menu has no entries.
                      if (!chosen.isEmpty()) return mh::ValueList{mh::Value(false)};
                      return out;
                  }));
    commands->add("trackdesk.timelineDrop",
                  onTimeline(timeline, [](TimelineView& view, const QString& text) {
                      const QStringList words = text.split(' ', Qt::SkipEmptyParts);
                      if (words.size() < 3) return mh::ValueList{mh::Value(false)};
                      // Everything after the coordinates is the file, so a path with single spaces
                      // in it needs no quoting.
                      const QString file = words.mid(2).join(' ');
                      const QPointF at(words[0].toDouble(), words[1].toDouble());
                      return mh::ValueList{mh::Value(view.dropFiles({file}, at))};
                  }));
}

void removeTimelineCommands(mh::Interface* host) {
    // Keep in step with the names registered in addTimelineCommands.
    orxmod::removeCommands(host, {"trackdesk.timelineView", "trackdesk.timelineMouse",
                                  "trackdesk.timelineMenu", "trackdesk.timelineDrop"});
}

}  // namespace trackdesk
