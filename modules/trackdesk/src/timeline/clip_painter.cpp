/*
 * Paints one clip in layers: the fill, then in boxes wide enough the pictures, sound, cut marks,
 * offline hatching and name bar, and last the frame. Positions are worked out from the whole box
 * while drawing is limited to the part in view, so a clip partly scrolled off keeps its contents
 * in place. An offline clip gets its own colour and hatching instead of pictures and sound.
 */
#include "clip_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "texts.h"

namespace trackdesk {
namespace {

using orxt::TrackKind;

// Narrower clips are only a box: a name or a picture would not fit.
constexpr double kMinWidthForName = 24.0;
constexpr double kNameBarHeight = 16.0;

// Offline is tested first and so wins over the kind.
QColor fillOf(const ClipLook& look) {
    if (look.offline) return QColor(110, 40, 40);
    switch (look.kind) {
        case TrackKind::Video:
            return QColor(48, 86, 140);
        case TrackKind::Audio:
            return QColor(40, 110, 80);
        case TrackKind::Subtitle:
            return QColor(120, 96, 40);
        case TrackKind::Other:
            break;
    }
    return QColor(80, 80, 80);
}

// A picture at one end of the box, below the name bar, cut to the box.
void paintPicture(QPainter& p, const QRectF& box, const QImage& image, bool atEnd) {
    if (image.isNull()) return;
    const double height = box.height() - kNameBarHeight - 2.0;
    if (height < 8.0) return;
    // At most half the box, so the first and last pictures do not overlap. For a 160 by 90 image,
    // 45 pixels high in a box 80 wide, the full width would be 80 and is cut to 40.
    const double width = std::min(box.width() / 2.0, height * image.width() / image.height());
    const QRectF target(atEnd ? box.right() - width - 1.0 : box.left() + 1.0,
                        box.top() + kNameBarHeight, width, height);
    const double shown = target.width() / (height * image.width() / image.height());
    // Crops instead of squeezing: with half the width shown, the picture at the end takes source
    // columns 80 to 160 and the one at the start 0 to 80.
    const QRectF source(atEnd ? image.width() * (1.0 - shown) : 0.0, 0.0, image.width() * shown,
                        image.height());
    p.drawImage(target, image, source);
}

// The outline of the sound, a vertical line per pixel from the lowest to the
// highest sample of its span.
void paintSound(QPainter& p, const QRectF& box, const QRectF& visible, const ClipLook& look) {
    const Waveform& w = *look.sound;
    const int columns = w.high.size();
    const double top = box.top() + kNameBarHeight;
    const double half = (box.bottom() - top - 2.0) / 2.0;
    // Past this test there is at least one column and a rising span, which the clamps below rely
    // on.
    if (half < 3.0 || columns == 0 || look.soundTo <= look.soundFrom) return;
    const double middle = top + 1.0 + half;
    // Waveform columns per pixel: 1000 columns, a span from 0.2 to 0.7 and a box 100 wide give 5,
    // so the first pixel covers columns 200 to 204.
    const double perPixel = (look.soundTo - look.soundFrom) * columns / box.width();
    // Only pixels in view are visited, so the cost does not grow with the box's full width.
    const int first = static_cast<int>(std::max(box.left(), visible.left()));
    const int last = static_cast<int>(std::min(box.right(), visible.right()));
    p.setPen(QColor(150, 220, 170));
    for (int x = first; x < last; ++x) {
        const double at = look.soundFrom * columns + (x - box.left()) * perPixel;
        int from = std::clamp(static_cast<int>(at), 0, columns - 1);
        // At least one column is read even when zoomed in so far that a pixel spans less than one.
        const int to = std::clamp(static_cast<int>(at + perPixel), from + 1, columns);
        float low = w.low[from], high = w.high[from];
        for (int c = from + 1; c < to; ++c) {
            low = std::min(low, w.low[c]);
            high = std::max(high, w.high[c]);
        }
        // Screen y grows downward, so samples are subtracted: a value of 1 ends `half` pixels
        // above the middle.
        p.drawLine(QPointF(x + 0.5, middle - high * half), QPointF(x + 0.5, middle - low * half));
    }
}

}  // namespace

// The painter's pen is left changed, because the frame is drawn after restore; a caller sets its
// own pen afterwards.
void paintClip(QPainter& p, const QRectF& box, const QRectF& visible, const ClipLook& look) {
    const QRectF shown = box.intersected(visible);
    if (shown.isEmpty()) return;
    QColor fill = fillOf(look);
    if (look.underPlayhead) fill = fill.lighter(125);
    p.fillRect(shown, fill);
    if (box.width() >= kMinWidthForName) {
        p.save();
        // Confines the layers that are drawn from the whole box; restore lifts it again before the
        // frame.
        p.setClipRect(shown);
        if (look.kind == TrackKind::Video && !look.offline) {
            paintPicture(p, box, look.firstPicture, false);
            paintPicture(p, box, look.lastPicture, true);
        }
        if (look.sound && !look.offline) paintSound(p, box, visible, look);
        if (!look.cleanCuts.empty()) {
            p.setPen(QPen(QColor(255, 220, 90), 1.0));
            for (double x : look.cleanCuts)
                p.drawLine(QPointF(x + 0.5, box.bottom() - 6.0),
                           QPointF(x + 0.5, box.bottom() - 1.0));
        }
        if (look.offline) {
            p.setBrush(QBrush(QColor(200, 80, 80, 120), Qt::BDiagPattern));
            p.setPen(Qt::NoPen);
            p.drawRect(box);
        }
        // Drawn over the earlier layers, so the white name stays readable on any of them.
        p.fillRect(QRectF(shown.left(), box.top(), shown.width(), kNameBarHeight),
                   QColor(0, 0, 0, 90));
        p.setPen(Qt::white);
        // The name stays in sight while the clip's start is scrolled off.
        const double textLeft = std::max(box.left(), visible.left()) + 4.0;
        const QString text =
            look.offline ? translated("%1 (offline)", "clip_offline").arg(look.name) : look.name;
        // For a box from -300 to 200 in a view starting at 0, the text begins at 4 and has 194
        // pixels.
        p.drawText(QRectF(textLeft, box.top(), box.right() - textLeft - 2.0, kNameBarHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
        p.restore();
    }
    // The frame, drawn as lines of the part in view: a box thousands of pixels
    // wide would be drawn in full.
    const bool selected = look.selected;
    // Half the pen's width, which keeps the stroke inside the box.
    const double inset = selected ? 1.0 : 0.5;
    p.setPen(QPen(selected             ? QColor(255, 200, 60)
                  : look.underPlayhead ? QColor(230, 230, 230)
                                       : QColor(20, 20, 20),
                  selected ? 2.0 : 1.0));
    const double left = shown.left(), right = shown.right();
    p.drawLine(QPointF(left, box.top() + inset), QPointF(right, box.top() + inset));
    p.drawLine(QPointF(left, box.bottom() - inset), QPointF(right, box.bottom() - inset));
    // An end is drawn only when it is in view; a line at the view's edge would look like the clip
    // ended there.
    if (box.left() >= visible.left())
        p.drawLine(QPointF(box.left() + inset, box.top()),
                   QPointF(box.left() + inset, box.bottom()));
    if (box.right() <= visible.right())
        p.drawLine(QPointF(box.right() - inset, box.top()),
                   QPointF(box.right() - inset, box.bottom()));
}

}  // namespace trackdesk
