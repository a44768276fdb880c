/*
 * Paints the ruler in one pass: rulerTicks gives a spacing that suits the zoom, the ticks in view
 * are drawn with timecode at the labelled ones, and the playhead's triangle goes on top.
 */
#include "time_ruler.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "timecode.h"
#include "timeline_scale.h"

namespace trackdesk {

void paintRuler(QPainter& p, const QRect& area, const TimelineScale& scale, orxt::Rate rate,
                int64_t playhead) {
    p.fillRect(area, QColor(36, 36, 40));
    const RulerTicks ticks = rulerTicks(scale.pixelsPerFrame(), rate);
    // Starting on a labelled tick lets steps of minor meet each later major one. With major 50 and
    // frame 130 at the left edge the loop starts at 100, so a label that begins left of the view
    // still shows its tail.
    const int64_t first = scale.frameAt(0.0) / ticks.major * ticks.major;
    const int64_t last = scale.frameAt(area.width()) + 1;
    p.setPen(QColor(150, 150, 160));
    for (int64_t f = first; f <= last; f += ticks.minor) {
        const double x = area.left() + scale.xAt(f);
        const bool major = f % ticks.major == 0;
        const int length = major ? area.height() / 2 : area.height() / 5;
        p.drawLine(QPointF(x + 0.5, area.bottom() - length), QPointF(x + 0.5, area.bottom()));
        if (major)
            p.drawText(QRectF(x + 3.0, area.top(), 120.0, area.height() / 2.0 + 2.0),
                       Qt::AlignLeft | Qt::AlignVCenter, timecodeText(f, rate));
    }
    const double x = area.left() + scale.xAt(playhead);
    if (x < area.left() - 6 || x > area.right() + 6) return;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 60, 60));
    p.drawPolygon(QPolygonF({QPointF(x - 6.0, area.bottom() - 10.0),
                             QPointF(x + 6.0, area.bottom() - 10.0), QPointF(x, area.bottom())}));
    p.setBrush(Qt::NoBrush);
}

}  // namespace trackdesk
