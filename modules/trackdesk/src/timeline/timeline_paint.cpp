#include "timeline_paint.h"

#include <QPainter>
#include <algorithm>

#include "clip_painter.h"
#include "time_ruler.h"
#include "timeline_layout.h"
#include "timeline_media.h"
#include "timeline_scale.h"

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
    const auto first = orxt::rescaleRounded(clip.source.start + hidden, project, cuts->rate);
    if (!first) return out;
    for (auto it = std::lower_bound(cuts->frames.begin(), cuts->frames.end(), *first);
         it != cuts->frames.end(); ++it) {
        const auto at = orxt::rescaleRounded(*it, cuts->rate, project);
        if (!at || *at >= clip.source.end()) break;
        if (*at <= clip.source.start) continue;  // the clip's own start is a cut already
        const double x = clipLeft + (*at - clip.source.start) * ppf;
        if (x > visible.right()) break;
        out.push_back(x);
    }
    return out;
}

ClipLook lookOf(const TimelineScene& s, const TrackRow& row, const ClipBox& box, bool drawDetails,
                double clipLeft, const QRectF& visible) {
    const orxt::Clip& clip = std::get<orxt::Clip>(s.project.track(row.track).items[box.item]);
    ClipLook look;
    look.kind = row.kind;
    look.name = clip.name;
    look.selected = std::find(s.selection.begin(), s.selection.end(), clip.id) != s.selection.end();
    look.underPlayhead = box.start <= s.playhead && s.playhead < box.end;
    // Cues and text clips show their text; they play no file.
    if (row.kind == TrackKind::Subtitle || clip.media == orxt::MediaKind::Text) {
        look.name = QString(clip.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return look;
    }
    const QString file = s.fileOf(clip);
    look.offline = file.isEmpty() || s.media.offline(file);
    if (look.offline || !drawDetails) return look;
    const orxt::Rate rate = s.project.format.frameRate;
    if (row.kind == TrackKind::Video) {
        look.firstPicture = s.media.thumbnail(
            file, static_cast<int>(orxt::toMilliseconds(clip.source.start, rate)));
        look.lastPicture = s.media.thumbnail(
            file, static_cast<int>(orxt::toMilliseconds(clip.source.end() - 1, rate)));
        if (clip.media == orxt::MediaKind::Movie &&
            s.scale.pixelsPerFrame() >= kMinPixelsPerFrameForCuts)
            look.cleanCuts = cleanCutsOf(s, clip, file, clipLeft, visible);
    } else if (row.kind == TrackKind::Audio && clip.available && clip.available->duration > 0) {
        const double length = static_cast<double>(clip.available->duration);
        look.sound = s.media.waveform(file, length / std::max(1, s.project.format.sampleRate));
        look.soundFrom = (clip.source.start - clip.available->start) / length;
        look.soundTo = (clip.source.end() - clip.available->start) / length;
    }
    return look;
}

void paintRow(QPainter& p, const TimelineScene& s, size_t index, const QRect& band) {
    const TrackRow& row = s.layout.rows()[index];
    p.fillRect(band, rowColour(row.kind));
    const QRectF visible(band);
    const int64_t first = s.scale.frameAt(0.0);
    const int64_t last = s.scale.frameAt(band.width()) + 1;
    const auto [from, to] = s.layout.clipsBetween(index, first, last);
    for (size_t i = from; i < to; ++i) {
        const ClipBox& box = row.clips[i];
        const double left = band.left() + s.scale.xAt(box.start);
        const double right = band.left() + s.scale.xAt(box.end);
        const QRectF clipBox(left, band.top() + 1, std::max(1.0, right - left), band.height() - 2);
        // A clip narrower than a pixel or two shows no pictures or sound.
        paintClip(p, clipBox, visible, lookOf(s, row, box, right - left >= 24.0, left, visible));
    }
    p.setPen(QColor(0, 0, 0));
    p.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
}

void paintHeader(QPainter& p, const TrackRow& row, const QRect& band) {
    p.fillRect(band, QColor(44, 44, 50));
    p.fillRect(QRect(band.left(), band.top(), 4, band.height()), rowColour(row.kind).lighter(220));
    p.setPen(QColor(220, 220, 220));
    p.drawText(band.adjusted(10, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, row.name);
    p.setPen(QColor(0, 0, 0));
    p.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
}

}  // namespace

void paintTimeline(QPainter& p, const TimelineScene& s) {
    p.fillRect(s.tracks, QColor(22, 22, 24));
    p.fillRect(s.headers, QColor(38, 38, 42));
    p.fillRect(QRect(s.headers.left(), s.ruler.top(), s.headers.width(), s.ruler.height()),
               QColor(36, 36, 40));
    const int top = s.tracks.top() - s.rowsScroll;
    p.save();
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
    p.restore();
    paintRuler(p, s.ruler, s.scale, s.project.format.frameRate, s.playhead);
    const double x = s.tracks.left() + s.scale.xAt(s.playhead);
    if (x >= s.tracks.left() && x <= s.tracks.right()) {
        p.setPen(QPen(QColor(230, 60, 60), 1.0));
        p.drawLine(QPointF(x + 0.5, s.ruler.top()), QPointF(x + 0.5, s.tracks.bottom()));
    }
}

}  // namespace trackdesk
