#pragma once
// Lines of text drawn onto a picture: subtitle cues and the text of title
// clips. Qt lays the text out (QTextLayout breaks lines by the Unicode rules:
// between CJK characters, at the spaces of Latin words, anywhere inside a
// word wider than the room) and QPainter draws it with an outline, a shadow
// and a box behind each line, always inside the picture.
//
//   QImage picture(1920, 1080, QImage::Format_RGBA8888_Premultiplied);
//   orxr::TextStyle style = orxr::textStyleOf(track.style);
//   orxr::Status s = orxr::drawText(picture, cue.text, style);
//
// Fonts need a QGuiApplication (the "offscreen" platform does without a
// display); without one drawText says so instead of drawing.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include "orxt/project.h"
#include "render/status.h"

namespace orxr {

struct TextStyle {
    QString font = QStringLiteral("Noto Sans CJK SC");  // a family; missing glyphs fall back
    int sizePx = 48;                                    // the font's pixel size
    bool bold = false;
    bool italic = false;
    QColor color{255, 255, 255};
    QColor outlineColor{0, 0, 0};
    int outlinePx = 2;               // drawn outside the glyphs; 0 for none
    QColor shadowColor{0, 0, 0, 0};  // transparent: no shadow
    int shadowDxPx = 0;
    int shadowDyPx = 0;
    bool box = false;  // a box behind each line
    QColor boxColor{0, 0, 0, 128};
    int boxPaddingPx = 8;
    int lineSpacingPercent = 120;  // of the font size, from one baseline to the next
    // Where the block of lines goes, in thousandths of the picture: anchorX is
    // the middle of the lines, anchorY the bottom of the last one (or the top
    // of the first with Top, their middle with Middle).
    int anchorX = 500;
    int anchorY = 920;
    enum class VerticalAnchor { Bottom, Top, Middle } vertical = VerticalAnchor::Bottom;
    Qt::AlignmentFlag align = Qt::AlignHCenter;  // of each line in the block
    // The widest a line may be, in thousandths of the picture's width; the
    // text wraps at it, and the block is kept this far inside the edges.
    int maxWidthPermille = 900;
};

// A subtitle track's style as drawing takes it ("#AARRGGBB" colours, an
// unreadable one as the default).
TextStyle textStyleOf(const orxt::SubtitleStyle& style);
// A text clip's style, its block in the middle of the picture.
TextStyle textStyleOf(const orxt::TextStyle& style);

// Where each line went and what it holds, for tests and hit boxes.
struct TextPlacement {
    QStringList lines;               // the text of each line as wrapped
    QRect bounds;                    // the ink of all lines, outline and box included
    std::vector<QRect> lineBoxes;    // each line's box (its padding included)
    std::vector<QPointF> baselines;  // the left end of each line's baseline
};

// Lays the text out as drawText would, without drawing: `scale` multiplies
// every pixel length of the style (a preview smaller than the frame).
Status layoutText(const QSize& picture, const QString& text, const TextStyle& style,
                  TextPlacement* out, double scale = 1.0);

// Draws the text ('\n' separates lines) onto the picture, which must be a
// 32-bit format QPainter draws on (RGBA8888 or ARGB32, premultiplied or not).
Status drawText(QImage& picture, const QString& text, const TextStyle& style,
                TextPlacement* placement = nullptr, double scale = 1.0);

}  // namespace orxr
