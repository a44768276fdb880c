/*
 * Draws the tracks, their headers, the ruler and the playhead for one scene. paintTimeline() walks
 * the rows in view; for each, paintRow() asks the layout for the clips between the view's edges,
 * lookOf() gathers what a clip shows, and paintClip() draws it. Pictures, sound and cut marks come
 * from the scene's media cache and may still be null in this pass. Later strokes cover earlier
 * ones, so the order is rows, move outline, ruler, playhead.
 */
#include "timeline_paint.h"

#include <QPainter>
#include <algorithm>

#include "clip_painter.h"
#include "time_ruler.h"
#include "timeline_layout.h"
#include "timeline_media.h"
#include "timeline_scale.h"
#include "transition_actions.h"

namespace trackdesk {
namespace {

using orxt::TrackKind;

QColor rowColour(TrackKind kind) {
    switch (kind) {
        case TrackKind::Video:
            return QColor(30, 34, 44);
        case TrackKind::Audio:
            return QColor(28, 38, 34);
        case TrackKind::Subtitle:
            return QColor(40, 36, 28);
        case TrackKind::Other:
            break;
    }
    return QColor(34, 34, 34);
}

// Marks are drawn from this zoom on: a group of pictures of a second is then
// at least 25 pixels wide.
constexpr double kMinPixelsPerFrameForCuts = 1.0;

// The x of each frame of the clip's source a cut needs no encoding at.
std::vector<double> cleanCutsOf(const TimelineScene& s, const orxt::Clip& clip, const QString& file,
                                double clipLeft, const QRectF& visible) {
    std::vector<double> out;
    const TimelineMedia::CutFrames* cuts = s.media.cutFrames(file);
    if (!cuts) return out;
    const orxt::Rate project = s.project.format.frameRate;
    const double ppf = s.scale.pixelsPerFrame();
    // The source frame at the view's left edge, then each mark from there.
    const int64_t hidden =
        std::max<int64_t>(0, static_cast<int64_t>((visible.left() - clipLeft) / ppf));
    // Works in the file's own frames: with a 25 fps project and a 50 fps file, source start 100
    // and 20 frames hidden give 120, which is 240 in the file.
    const auto first = orxt::rescaleRounded(clip.source.start + hidden, project, cuts->rate);
    if (!first) return out;
    // The search and the breaks below rely on the frames being in ascending order: once one mark
    // lies past the clip's end or the view, so do the rest.
    for (auto it = std::lower_bound(cuts->frames.begin(), cuts->frames.end(), *first);
         it != cuts->frames.end(); ++it) {
        const auto at = orxt::rescaleRounded(*it, cuts->rate, project);
        if (!at || *at >= clip.source.end()) break;
        if (*at <= clip.source.start) continue;  // the clip's own start is a cut already
        // A mark at 60 in a clip whose source starts at 50, at 4 pixels a frame, sits 40 pixels
        // right of the clip's left edge.
        const double x = clipLeft + (*at - clip.source.start) * ppf;
        if (x > visible.right()) break;
        out.push_back(x);
    }
    return out;
}

ClipLook lookOf(const TimelineScene& s, const TrackRow& row, const ClipBox& box, bool drawDetails,
                double clipLeft, const QRectF& visible) {
    // box.item indexes the items of this project's track, so the layout must have been rebuilt
    // since the last edit; std::get throws if the item there is not a clip.
    const orxt::Clip& clip = std::get<orxt::Clip>(s.project.track(row.track).items[box.item]);
    ClipLook look;
    look.kind = row.kind;
    look.name = clip.name;
    look.selected = std::find(s.selection.begin(), s.selection.end(), clip.id) != s.selection.end();
    // The end is exclusive: a box from 10 to 20 is lit at frames 10 to 19, and at 20 a clip
    // starting there is.
    look.underPlayhead = box.start <= s.playhead && s.playhead < box.end;
    // Cues and text clips show their text; they play no file.
    if (row.kind == TrackKind::Subtitle || clip.media == orxt::MediaKind::Text) {
        look.name = QString(clip.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return look;
    }
    const QString file = s.fileOf(clip);
    look.offline = file.isEmpty() || s.media.offline(file);
    // Past here media is asked for pictures and sound, which can start background work; a clip too
    // narrow to show them stops first.
    if (look.offline || !drawDetails) return look;
    const orxt::Rate rate = s.project.format.frameRate;
    if (row.kind == TrackKind::Video) {
        look.firstPicture = s.media.thumbnail(
            file, static_cast<int>(orxt::toMilliseconds(clip.source.start, rate)));
        // The end is exclusive, so the last frame is one before it: source 50 to 100 at 25 fps
        // ends on frame 99, at 3960 ms.
        look.lastPicture = s.media.thumbnail(
            file, static_cast<int>(orxt::toMilliseconds(clip.source.end() - 1, rate)));
        if (clip.media == orxt::MediaKind::Movie &&
            s.scale.pixelsPerFrame() >= kMinPixelsPerFrameForCuts)
            look.cleanCuts = cleanCutsOf(s, clip, file, clipLeft, visible);
    } else if (row.kind == TrackKind::Audio && clip.available && clip.available->duration > 0) {
        // The length counts samples: 480000 at a rate of 48000 is 10 seconds. The duration test
        // above keeps the divisions by length from dividing by zero, and max() does so for the
        // rate.
        const double length = static_cast<double>(clip.available->duration);
        look.sound = s.media.waveform(file, length / std::max(1, s.project.format.sampleRate));
        // Shares of the available sound: with 480000 samples from 0, a source of 120000 to 240000
        // is 0.25 to 0.5.
        look.soundFrom = (clip.source.start - clip.available->start) / length;
        look.soundTo = (clip.source.end() - clip.available->start) / length;
    }
    return look;
}

// What a transition's box says: D(issolve), F(ade through black), W(ipe) with its direction.
QString transitionLabel(const TransitionBox& box) {
    switch (box.kind) {
        case orxt::TransitionKind::Dissolve:
            return QStringLiteral("D");
        case orxt::TransitionKind::FadeBlack:
            return QStringLiteral("F");
        case orxt::TransitionKind::Wipe:
            break;
    }
    switch (box.direction) {
        case orxt::WipeDirection::LeftToRight:
            return QStringLiteral("W→");
        case orxt::WipeDirection::RightToLeft:
            return QStringLiteral("W←");
        case orxt::WipeDirection::TopToBottom:
            return QStringLiteral("W↓");
        case orxt::WipeDirection::BottomToTop:
            break;
    }
    return QStringLiteral("W↑");
}

// Over the cut, the crossed box editors draw for a transition.
void paintTransitions(QPainter& p, const TimelineScene& s, const TrackRow& row, const QRect& band) {
    for (const TransitionBox& box : row.transitions) {
        // transitionRect() counts y from the top of the first row; the shift swaps row.top for
        // where the band is on screen.
        const QRectF rect =
            transitionRect(row, box, s.scale).translated(band.left(), band.top() - row.top);
        if (rect.right() < band.left() || rect.left() > band.right()) continue;
        const bool selected = box.before == s.selectedTransition;
        p.setPen(QPen(selected ? QColor(255, 210, 60) : QColor(235, 235, 235), selected ? 2 : 1));
        p.setBrush(QColor(255, 255, 255, selected ? 90 : 55));
        p.drawRect(rect);
        p.drawLine(rect.bottomLeft(), rect.topRight());
        p.drawLine(rect.topLeft(), rect.bottomRight());
        p.setBrush(Qt::NoBrush);
        if (rect.width() >= 26) {
            // On a chip of its own, so the crossing lines do not run through it.
            const QString label = transitionLabel(box);
            // boundingRect() lies around the text's baseline origin, not at zero, so its own
            // centre is taken off as it moves to the box's centre.
            const QRectF chip = QRectF(p.fontMetrics().boundingRect(label))
                                    .adjusted(-3, -1, 3, 1)
                                    .translated(rect.center() - QPointF(0, 0))
                                    .translated(-p.fontMetrics().boundingRect(label).center());
            p.fillRect(chip, QColor(20, 20, 24, 220));
            p.setPen(QColor(255, 255, 255));
            p.drawText(chip, Qt::AlignCenter, label);
        }
    }
}

void paintRow(QPainter& p, const TimelineScene& s, size_t index, const QRect& band) {
    const TrackRow& row = s.layout.rows()[index];
    p.fillRect(band, rowColour(row.kind));
    const QRectF visible(band);
    const int64_t first = s.scale.frameAt(0.0);
    // One past the frame at the right edge, so that frame still falls inside the range.
    const int64_t last = s.scale.frameAt(band.width()) + 1;
    const auto [from, to] = s.layout.clipsBetween(index, first, last);
    for (size_t i = from; i < to; ++i) {
        const ClipBox& box = row.clips[i];
        const double left = band.left() + s.scale.xAt(box.start);
        const double right = band.left() + s.scale.xAt(box.end);
        // Far zoomed out a clip can be a fraction of a pixel wide; it keeps at least one so it
        // does not vanish.
        const QRectF clipBox(left, band.top() + 1, std::max(1.0, right - left), band.height() - 2);
        // A clip narrower than a pixel or two shows no pictures or sound.
        paintClip(p, clipBox, visible, lookOf(s, row, box, right - left >= 24.0, left, visible));
    }
    paintTransitions(p, s, row, band);
    // A hidden track's clips are dimmed, as the picture leaves them out.
    if (row.mute && row.kind == TrackKind::Video) p.fillRect(band, QColor(0, 0, 0, 120));
    p.setPen(QColor(0, 0, 0));
    p.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
}

// An open eye for a track on show, a struck-through one for a hidden track.
void paintHideToggle(QPainter& p, const QRect& box, bool hidden) {
    // Antialiasing and the pens end with the restore(), so the next row is drawn without them.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hidden ? QColor(150, 150, 150) : QColor(230, 230, 230), 1.4));
    p.setBrush(Qt::NoBrush);
    const QRectF eye = QRectF(box).adjusted(1, 3, -1, -3);
    p.drawEllipse(eye);
    p.setBrush(hidden ? QColor(150, 150, 150) : QColor(230, 230, 230));
    p.drawEllipse(eye.center(), 2.5, 2.5);
    if (hidden) {
        p.setPen(QPen(QColor(230, 80, 80), 2));
        p.drawLine(box.bottomLeft(), box.topRight());
    }
    p.restore();
}

void paintHeader(QPainter& p, const TrackRow& row, const QRect& band) {
    p.fillRect(band, QColor(44, 44, 50));
    p.fillRect(QRect(band.left(), band.top(), 4, band.height()), rowColour(row.kind).lighter(220));
    p.setPen(QColor(220, 220, 220));
    const bool video = row.kind == TrackKind::Video;
    // A video row keeps 28 pixels free on the right; the eye starts 24 from the edge, so 4 remain
    // between.
    p.drawText(band.adjusted(10, 0, video ? -28 : -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
               row.name);
    if (video) paintHideToggle(p, hideToggleRect(band), row.mute);
    p.setPen(QColor(0, 0, 0));
    p.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
}

}  // namespace

// Also used by TimelineView::hideToggle() to test clicks, so the eye drawn and the area that
// answers move together.
QRect hideToggleRect(const QRect& band) {
    return QRect(band.right() - 24, band.center().y() - 8, 20, 16);
}

void paintTimeline(QPainter& p, const TimelineScene& s) {
    p.fillRect(s.tracks, QColor(22, 22, 24));
    p.fillRect(s.headers, QColor(38, 38, 42));
    p.fillRect(QRect(s.headers.left(), s.ruler.top(), s.headers.width(), s.ruler.height()),
               QColor(36, 36, 40));
    const int top = s.tracks.top() - s.rowsScroll;
    p.save();
    // A row scrolled partly above the view would otherwise paint over the strip above the tracks.
    p.setClipRect(s.tracks.united(s.headers));
    const auto& rows = s.layout.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int y = top + rows[i].top;
        if (y + rows[i].height <= s.tracks.top() || y >= s.tracks.bottom()) continue;
        paintRow(p, s, i, QRect(s.tracks.left(), y, s.tracks.width(), rows[i].height));
        paintHeader(p, rows[i], QRect(s.headers.left(), y, s.headers.width(), rows[i].height));
    }
    if (s.outline) {
        const TrackRow& row = rows[s.outline->row];
        // Ends out of view are held 4 pixels beyond the edge, where the clipping set next hides
        // them, so a dashed side shows just at a real end of the outline. If all of it is out of
        // view, right falls below left and nothing is drawn.
        const double left =
            std::max(s.tracks.left() - 4.0, s.tracks.left() + s.scale.xAt(s.outline->start));
        const double right =
            std::min(s.tracks.right() + 4.0,
                     s.tracks.left() + s.scale.xAt(s.outline->start + s.outline->length));
        p.setClipRect(s.tracks);
        p.setPen(QPen(QColor(255, 255, 255), 2.0, Qt::DashLine));
        p.setBrush(QColor(255, 255, 255, 40));
        if (right > left) p.drawRect(QRectF(left, top + row.top + 2, right - left, row.height - 4));
        p.setBrush(Qt::NoBrush);
    }
    // Lifts the clipping, which would cut off the ruler and the playhead's part above the tracks.
    p.restore();
    paintRuler(p, s.ruler, s.scale, s.project.format.frameRate, s.playhead);
    const double x = s.tracks.left() + s.scale.xAt(s.playhead);
    if (x >= s.tracks.left() && x <= s.tracks.right()) {
        p.setPen(QPen(QColor(230, 60, 60), 1.0));
        p.drawLine(QPointF(x + 0.5, s.ruler.top()), QPointF(x + 0.5, s.tracks.bottom()));
    }
}

}  // namespace trackdesk
