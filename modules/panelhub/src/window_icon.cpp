/*
 * Paints the icon afresh at seven pixel sizes and collects the results in one QIcon, from which Qt
 * picks a fitting size.
 */
#include "window_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace panelhub {
namespace {

QPixmap drawnAt(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // All lengths below are fractions of the side, so the drawing keeps its proportions at each
    // size.
    const qreal s = size;
    // The frame: a dark rounded square with the film's holes down both sides.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x26, 0x2a, 0x33));
    p.drawRoundedRect(QRectF(0, s * 0.08, s, s * 0.84), s * 0.14, s * 0.14);
    p.setBrush(QColor(0xd8, 0xdc, 0xe4));
    const qreal hole = s * 0.09;
    for (int i = 0; i < 4; ++i) {
        // The tops lie at 0.17, 0.36, 0.55 and 0.74; the last hole ends at 0.83, inside the
        // frame's lower edge at 0.92.
        const qreal y = s * (0.17 + i * 0.19);
        p.drawRoundedRect(QRectF(s * 0.05, y, hole, hole), hole * 0.25, hole * 0.25);
        p.drawRoundedRect(QRectF(s * 0.95 - hole, y, hole, hole), hole * 0.25, hole * 0.25);
    }
    // The play mark.
    QPainterPath play;
    play.moveTo(s * 0.38, s * 0.3);
    play.lineTo(s * 0.7, s * 0.5);
    play.lineTo(s * 0.38, s * 0.7);
    play.closeSubpath();
    p.setBrush(QColor(0xff, 0x8c, 0x1a));
    p.drawPath(play);
    return pixmap;
}

}  // namespace

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(drawnAt(size));
    return icon;
}

}  // namespace panelhub
