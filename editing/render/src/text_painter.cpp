#include "text_painter.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace orxr {

namespace {

QColor colourOr(const QString& text, const QColor& fallback) {
    // QColor reads "#AARRGGBB", the form subtitle styles store.
    const QColor c(text);
    return c.isValid() ? c : fallback;
}

int scaled(int px, double scale) { return static_cast<int>(std::lround(px * scale)); }

bool isGuiRunning() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

// The text's lines laid out and placed on the picture: each line's glyph
// outlines (the shapes that are filled and stroked) and its box.
struct Layout {
    std::vector<QPainterPath> glyphs;
    std::vector<QRect> boxes;
    TextPlacement placement;
};

QFont fontOf(const TextStyle& style, double scale) {
    QFont font(style.font);
    font.setPixelSize(std::max(1, scaled(style.sizePx, scale)));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    // Unhinted outlines: the same shapes at every size, so a preview and the
    // export break lines alike.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The outlines of a line's glyphs, its baseline's left end at (0, 0); each
// run in its own font, which is the fallback font for glyphs the chosen one
// lacks.
QPainterPath glyphPath(const QTextLine& line) {
    QPainterPath path;
    const QPointF toBaseline(-line.x(), -line.y() - line.ascent());
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        for (int i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            path.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i] + toBaseline));
        }
    }
    return path;
}

// The lines of the text, wrapped to `width` by the Unicode rules (between CJK
// characters, at spaces between words), and inside a word only when the word
// alone is wider than the room.
struct Line {
    QString text;
    QPainterPath glyphs;
    qreal width = 0;
    QPointF baseline;  // its left end, once placed
};
std::vector<Line> wrap(const QString& text, const QFont& font, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<Line> lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph.trimmed(), font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            lines.push_back({layout.text().mid(line.textStart(), line.textLength()).trimmed(),
                             glyphPath(line), line.naturalTextWidth(), QPointF()});
        }
    }
    return lines;
}

// Moves `ink` by as little as keeps it inside `frame` (its top left inside
// when it is larger).
QPointF shiftInside(const QRectF& ink, const QRectF& frame) {
    qreal dx = 0, dy = 0;
    if (ink.right() > frame.right()) dx = frame.right() - ink.right();
    if (ink.left() + dx < frame.left()) dx = frame.left() - ink.left();
    if (ink.bottom() > frame.bottom()) dy = frame.bottom() - ink.bottom();
    if (ink.top() + dy < frame.top()) dy = frame.top() - ink.top();
    return {dx, dy};
}

void layOut(const QSize& picture, const QString& text, const TextStyle& style, double scale,
            Layout* out) {
    const QFont font = fontOf(style, scale);
    const qreal em = font.pixelSize();
    const int outline = std::max(0, scaled(style.outlinePx, scale));
    const int pad = style.box ? std::max(0, scaled(style.boxPaddingPx, scale)) : 0;
    const int room = picture.width() * std::clamp(style.maxWidthPermille, 1, 1000) / 1000;
    std::vector<Line> lines = wrap(text, font, std::max(1, room - 2 * std::max(outline, pad)));

    // A line's text box runs from the height of CJK characters above the
    // baseline to the depth of Latin descenders below it: the font's own
    // ascent and descent (1.16 and 0.29 em in Noto CJK) would leave boxes
    // taller than the line spacing.
    const qreal above = 0.9 * em, below = 0.22 * em;
    const qreal spacing = em * std::max(0, style.lineSpacingPercent) / 100.0;
    qreal blockWidth = 0;
    for (const Line& line : lines) blockWidth = std::max(blockWidth, line.width);
    const qreal blockHeight = above + spacing * (lines.size() - 1) + below;

    // The block of text boxes at the anchor (padding left out, so that a box
    // does not move the text) ...
    const qreal ax = picture.width() * style.anchorX / 1000.0;
    const qreal ay = picture.height() * style.anchorY / 1000.0;
    const qreal left = ax - blockWidth / 2;
    const qreal top = style.vertical == TextStyle::VerticalAnchor::Top      ? ay
                      : style.vertical == TextStyle::VerticalAnchor::Middle ? ay - blockHeight / 2
                                                                            : ay - blockHeight;
    QRectF ink;
    std::vector<QRectF> boxes;
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        const qreal x = style.align == Qt::AlignLeft    ? left
                        : style.align == Qt::AlignRight ? left + blockWidth - line.width
                                                        : left + (blockWidth - line.width) / 2;
        const qreal baseline = top + above + spacing * i;
        line.glyphs.translate(x, baseline);
        line.baseline = QPointF(x, baseline);
        const QRectF box =
            QRectF(x, baseline - above, line.width, above + below).adjusted(-pad, -pad, pad, pad);
        boxes.push_back(box);
        if (pad > 0) ink |= box;
        if (!line.glyphs.isEmpty()) {
            ink |= line.glyphs.boundingRect().adjusted(-outline, -outline, outline, outline);
        }
    }
    if (style.shadowColor.alpha() > 0 && !ink.isEmpty()) {
        ink |= ink.translated(scaled(style.shadowDxPx, scale), scaled(style.shadowDyPx, scale));
    }
    // ... and moved, all of it, to inside the picture where the anchor puts
    // some of its ink outside.
    const QPointF shift = shiftInside(ink, QRectF(QPointF(0, 0), QSizeF(picture)));
    for (size_t i = 0; i < lines.size(); ++i) {
        out->glyphs.push_back(lines[i].glyphs.translated(shift));
        out->boxes.push_back(boxes[i].translated(shift).toAlignedRect());
        out->placement.lines.push_back(lines[i].text);
        out->placement.baselines.push_back(lines[i].baseline + shift);
    }
    out->placement.lineBoxes = out->boxes;
    out->placement.bounds = ink.translated(shift).toAlignedRect() & QRect(QPoint(0, 0), picture);
}

Status checkCanDraw(const QSize& picture) {
    if (!isGuiRunning()) {
        return Status::failure("text cannot be drawn: no QGuiApplication runs in this process");
    }
    if (picture.isEmpty()) return Status::failure("text cannot be drawn on an empty picture");
    return Status::success();
}

}  // namespace

TextStyle textStyleOf(const orxt::SubtitleStyle& style) {
    TextStyle t;
    t.font = style.font;
    t.sizePx = style.sizePx;
    t.color = colourOr(style.color, t.color);
    t.outlineColor = colourOr(style.outlineColor, t.outlineColor);
    t.outlinePx = style.outlinePx;
    t.box = style.box;
    t.boxColor = colourOr(style.boxColor, t.boxColor);
    t.boxPaddingPx = style.boxPaddingPx;
    t.anchorX = style.centerX;
    t.anchorY = style.bottomY;
    t.vertical = TextStyle::VerticalAnchor::Bottom;
    t.lineSpacingPercent = style.lineSpacingPercent;
    return t;
}

TextStyle textStyleOf(const orxt::TextStyle& style) {
    TextStyle t;
    t.font = style.font;
    t.sizePx = style.sizePx;
    t.color = colourOr(style.color, t.color);
    t.outlineColor = colourOr(style.outlineColor, t.outlineColor);
    t.outlinePx = style.outlinePx;
    if (style.shadowPx > 0) {
        t.shadowColor = colourOr(style.shadowColor, QColor(0, 0, 0, 160));
        t.shadowDxPx = t.shadowDyPx = style.shadowPx;
    }
    t.anchorX = 500;
    t.anchorY = 500;
    t.vertical = TextStyle::VerticalAnchor::Middle;
    t.maxWidthPermille = 1000;
    return t;
}

Status layoutText(const QSize& picture, const QString& text, const TextStyle& style,
                  TextPlacement* out, double scale) {
    Status can = checkCanDraw(picture);
    if (!can.ok()) return can;
    Layout layout;
    layOut(picture, text, style, scale, &layout);
    if (out) *out = layout.placement;
    return Status::success();
}

Status drawText(QImage& picture, const QString& text, const TextStyle& style,
                TextPlacement* placement, double scale) {
    Status can = checkCanDraw(picture.size());
    if (!can.ok()) return can;
    if (picture.depth() != 32) {
        return Status::failure("text cannot be drawn on a picture of " +
                               std::to_string(picture.depth()) + " bits per pixel");
    }
    Layout layout;
    layOut(picture.size(), text, style, scale, &layout);
    if (placement) *placement = layout.placement;
    if (text.trimmed().isEmpty()) return Status::success();

    const int outline = std::max(0, scaled(style.outlinePx, scale));
    QPainterPathStroker stroker;
    stroker.setWidth(2.0 * outline);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);

    QPainter painter(&picture);
    // Boxes, shadows, outlines, then the glyphs, each for every line first,
    // so that no line's outline covers the glyphs of the line above it.
    if (style.box) {
        // One path of all boxes, so that where the boxes of two lines meet
        // a see-through colour is laid once, not twice.
        QPainterPath boxes;
        boxes.setFillRule(Qt::WindingFill);
        for (const QRect& box : layout.boxes) boxes.addRect(box);
        painter.fillPath(boxes, style.boxColor);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const bool outlined = outline > 0 && style.outlineColor.alpha() > 0;
    for (const QPainterPath& glyphs : layout.glyphs) {
        if (style.shadowColor.alpha() == 0) break;
        // The shadow of the outlined glyphs as one shape, laid once.
        QPainterPath shadow = glyphs;
        if (outline > 0) shadow = stroker.createStroke(glyphs).united(glyphs);
        painter.fillPath(
            shadow.translated(scaled(style.shadowDxPx, scale), scaled(style.shadowDyPx, scale)),
            style.shadowColor);
    }
    for (const QPainterPath& glyphs : layout.glyphs) {
        if (!outlined) break;
        // The stroke runs half inside the glyphs: under see-through glyphs
        // only its outer half is drawn.
        const QPainterPath stroke = stroker.createStroke(glyphs);
        painter.fillPath(style.color.alpha() == 255 ? stroke : stroke.subtracted(glyphs),
                         style.outlineColor);
    }
    for (const QPainterPath& glyphs : layout.glyphs) painter.fillPath(glyphs, style.color);
    return Status::success();
}

}  // namespace orxr
