// Text drawn onto pictures: lines wrapped by the Unicode rules inside the
// frame (Chinese between characters, Latin words whole), the ink where the
// style puts it, and the glyphs those of Qt's own text drawing.
#include "text_painter.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>

#include "gui_environment.h"

namespace {

// Neither white, black, red nor blue, so fill, outline, box and shadow can be counted apart from
// it.
const QColor kBackground(40, 80, 40);

QImage blankPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(kBackground);
    return picture;
}

// Qt counts Chinese characters as letters too, hence the upper bound: 0x250 is where the Latin
// Extended-B block has ended.
bool isLatinLetter(QChar c) { return c.isLetter() && c.unicode() < 0x250; }

// The pixels that differ from the background.
QRect inkBounds(const QImage& picture) {
    // Starts as a null rectangle, which a union ignores, so an untouched picture gives an invalid
    // result.
    QRect ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (QColor(picture.pixel(x, y)) != kBackground) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// QRect's bottom() and right() are the last row and column inside it, so both loops include them.
// The tolerance holds for each channel separately.
int countNear(const QImage& picture, const QRect& area, const QColor& colour, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(picture.pixel(x, y));
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance) {
                ++n;
            }
        }
    }
    return n;
}

// QFont only repeats the family asked for; QFontInfo tells which one was matched. With a
// substitute font, the widths and line breaks tested below would differ.
TEST(TextPainter, TheChineseFontIsInstalled) {
    const QFont font(orxr::TextStyle{}.font);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Noto Sans CJK SC"));
    const QRawFont raw = QRawFont::fromFont(font);
    for (QChar c : QStringLiteral("字幕测试，。ABC"))
        EXPECT_TRUE(raw.supportsCharacter(c)) << c.unicode();
}

struct WrapCase {
    const char* name;
    const char* text;
    int width;        // of the picture
    int minLines;     // at least this many lines
    bool wordsWhole;  // no Latin word cut between lines
};

class TextWrap : public ::testing::TestWithParam<WrapCase> {};

// Checks rules that hold for whatever font metrics apply, instead of exact break positions: the
// text is preserved, the boxes stay inside the frame, and lines are reasonably full.
TEST_P(TextWrap, LinesBreakByTheRulesInsideTheFrame) {
    const WrapCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const QSize picture(c.width, c.width * 9 / 16);
    orxr::TextStyle style;
    style.box = true;
    orxr::TextPlacement placement;
    ASSERT_TRUE(orxr::layoutText(picture, text, style, &placement).ok());

    EXPECT_GE(placement.lines.size(), static_cast<size_t>(c.minLines))
        << placement.lines.join('|').toStdString();
    // Nothing lost or doubled: the lines are the text, less the spaces broken at.
    QString joined = placement.lines.join(' ');
    // A space where a line broke is dropped while join() adds one at each break, even between
    // Chinese characters, so spaces are removed on both sides before comparing.
    EXPECT_EQ(joined.remove(' '), QString(text).remove(' '));
    const QRect frame(QPoint(0, 0), picture);
    // The style limits a line to thousandths of the picture's width: 900 would leave 576 of 640
    // pixels.
    const int room = c.width * style.maxWidthPermille / 1000;
    EXPECT_TRUE(frame.contains(placement.bounds))
        << placement.bounds.x() << "," << placement.bounds.y() << " " << placement.bounds.width()
        << "x" << placement.bounds.height();
    for (const QRect& box : placement.lineBoxes) {
        EXPECT_TRUE(frame.contains(box));
        EXPECT_LE(box.width(), room + 1);
    }
    // Follow the lines through the text: a break between two Latin letters
    // with no space there cuts a word.
    int at = 0;
    for (int i = 0; i < placement.lines.size(); ++i) {
        const QString& line = placement.lines[i];
        ASSERT_FALSE(line.isEmpty());
        while (at < text.size() && text[at] == ' ') ++at;
        // Comparing at the running position also catches lines that are swapped or repeated.
        ASSERT_TRUE(text.midRef(at).startsWith(line)) << line.toStdString();
        at += line.size();
        // The last line has no break after it and may be short, so the two checks below do not
        // apply.
        if (i + 1 == placement.lines.size()) break;
        if (c.wordsWhole) {
            // Breaking after "Film" in "Film Festival" leaves a space next and passes; breaking
            // "Fest" from "ival" puts a letter on both sides and fails.
            EXPECT_FALSE(text[at] != ' ' && isLatinLetter(line.back()) && isLatinLetter(text[at]))
                << "a word cut after \"" << line.toStdString() << "\"";
        }
        // A line is filled before it breaks: more than half the room is used.
        EXPECT_GT(placement.lineBoxes[i].width(), room / 2) << line.toStdString();
    }
}

// The names become part of the test names, where gtest takes only letters, digits and underscores.
// The last case is one word with no place to break, so there a cut inside it is expected.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextWrap,
    ::testing::Values(
        WrapCase{"ShortLineStaysWhole", "你好，世界", 1280, 1, true},
        WrapCase{
            "ChineseBreaksBetweenCharacters",
            "这是一段很长的中文字幕，用来检查它在画面里面是否能够正确地自动换行而不超出画面的边界",
            640, 3, true},
        WrapCase{
            "MixedKeepsLatinWordsWhole",
            "我们在 International Film Festival 上看到了 extraordinary 的作品和 documentary 电影",
            640, 3, true},
        WrapCase{"MixedWithoutSpaces",
                 "今天的Keynote讲的是OpenTimelineIO和FFmpeg的合作方式以及未来的计划安排", 640, 2,
                 true},
        WrapCase{"LatinBreaksAtSpaces",
                 "The quick brown fox jumps over the lazy dog again and again and again", 640, 2,
                 true},
        WrapCase{"AWordWiderThanTheFrameBreaksInside",
                 "Pneumonoultramicroscopicsilicovolcanoconiosis", 480, 2, false}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(TextPainter, APreviewAtHalfSizeBreaksTheSameLines) {
    const QString text =
        QStringLiteral("这是一段很长的中文字幕，用来检查预览和导出是否在同样的地方换行");
    orxr::TextPlacement full, half;
    ASSERT_TRUE(orxr::layoutText(QSize(640, 360), text, {}, &full).ok());
    // The 0.5 goes with the halved frame: style sizes are in pixels, and unscaled text would take
    // twice the share of the width and wrap earlier.
    ASSERT_TRUE(orxr::layoutText(QSize(320, 180), text, {}, &half, 0.5).ok());
    // Only the lines are compared, since boxes and baselines differ in pixels between the two
    // sizes.
    EXPECT_EQ(full.lines, half.lines);
}

// The glyphs drawn as outlines are those Qt's own text drawing puts at the
// same place: the two pictures' white pixels cover each other.
TEST(TextPainter, AChineseLineMatchesQtsOwnDrawingAtItsPlace) {
    const QString text =
        QStringLiteral("字幕测试：中文与 English 混排的一行字幕，在画面里自动换行");
    orxr::TextStyle style;
    // The reference below is plain white text, so the outline is turned off here.
    style.outlinePx = 0;
    QImage drawn = blankPicture(640, 360);
    orxr::TextPlacement placement;
    ASSERT_TRUE(orxr::drawText(drawn, text, style, &placement).ok());
    // With a second line, the baselines of wrapped lines are compared too.
    ASSERT_GE(placement.lines.size(), 2);

    QImage reference = blankPicture(640, 360);
    {
        // The block ends the painter before the picture's pixels are read.
        QPainter p(&reference);
        QFont font(style.font);
        font.setPixelSize(style.sizePx);
        // Hinting would shift glyph edges to the pixel grid, away from the plain outlines.
        font.setHintingPreference(QFont::PreferNoHinting);
        p.setFont(font);
        p.setPen(Qt::white);
        for (int i = 0; i < placement.lines.size(); ++i) {
            // Given a point, drawText() puts the left end of the baseline there, not the top of
            // the text.
            p.drawText(placement.baselines[i], placement.lines[i]);
        }
    }
    int both = 0, either = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // The background's lightness is 60, (80 + 40) / 2, and white's is 255, so 160 lies
            // about midway and splits the antialiased edge pixels.
            const bool a = QColor(drawn.pixel(x, y)).lightness() > 160;
            const bool b = QColor(reference.pixel(x, y)).lightness() > 160;
            both += a && b;
            either += a || b;
        }
    }
    // Rules out two nearly empty pictures, and a division by zero below.
    ASSERT_GT(either, 2000);
    // Shared pixels over pixels lit in either picture: 2600 of 3000 gives 0.87 and passes. Text
    // shifted by a stroke's width would share far less.
    EXPECT_GT(double(both) / either, 0.8) << both << " of " << either;
}

TEST(TextPainter, InkLiesInsideTheBoundsAtTheAnchor) {
    orxr::TextStyle style;  // centred, the last line's bottom at 92 % of the height
    QImage picture = blankPicture(1280, 720);
    orxr::TextPlacement placement;
    ASSERT_TRUE(
        orxr::drawText(picture, QStringLiteral("第一行\n第二行字幕"), style, &placement).ok());
    ASSERT_EQ(placement.lines, QStringList({"第一行", "第二行字幕"}));
    const QRect ink = inkBounds(picture);
    EXPECT_TRUE(placement.bounds.contains(ink));
    EXPECT_NEAR(ink.center().x(), 640, 3);
    // 720 × 0.92 is 662.4. The anchor places the line's box, not its ink, so the ink may end up to
    // 16 pixels away.
    EXPECT_NEAR(ink.bottom(), 720 * 0.92, 16);
    EXPECT_GT(countNear(picture, ink, Qt::white, 8), 500);
    EXPECT_GT(countNear(picture, ink, Qt::black, 8), 500);
    // 120 % line spacing at 48 px: the second line's box 58 px below the first.
    EXPECT_NEAR(placement.lineBoxes[1].top() - placement.lineBoxes[0].top(), 58, 1);
}

// At 990 thousandths of 640 the centre would be near x = 634, so about half the line would fall
// outside unless it is moved.
TEST(TextPainter, TextPushedPastAnEdgeIsMovedInside) {
    orxr::TextStyle style;
    style.anchorX = 990;
    style.anchorY = 1000;
    style.box = true;
    QImage picture = blankPicture(640, 360);
    orxr::TextPlacement placement;
    ASSERT_TRUE(orxr::drawText(picture, QStringLiteral("画面的右下角"), style, &placement).ok());
    EXPECT_TRUE(QRect(0, 0, 640, 360).contains(placement.bounds));
    EXPECT_TRUE(placement.bounds.contains(inkBounds(picture)));
}

TEST(TextPainter, BoxAndShadowAreDrawnInTheirColours) {
    orxr::TextStyle style;
    style.box = true;
    style.boxColor = QColor(200, 0, 0);
    style.boxPaddingPx = 10;
    // Without an outline, the shadow's blue and the text's white are the only other colours
    // expected in the box.
    style.outlinePx = 0;
    style.shadowColor = QColor(0, 0, 255);
    style.shadowDxPx = 4;
    style.shadowDyPx = 4;
    QImage picture = blankPicture(640, 360);
    orxr::TextPlacement placement;
    ASSERT_TRUE(orxr::drawText(picture, QStringLiteral("阴影 Shadow"), style, &placement).ok());
    ASSERT_EQ(placement.lineBoxes.size(), 1u);
    const QRect box = placement.lineBoxes[0];
    // Two pixels in from the corners is still within the padding of 10. The shadow falls 4 pixels
    // right and down, so it does not reach the second point either.
    EXPECT_EQ(QColor(picture.pixel(box.topLeft() + QPoint(2, 2))), QColor(200, 0, 0));
    EXPECT_EQ(QColor(picture.pixel(box.bottomRight() - QPoint(2, 2))), QColor(200, 0, 0));
    EXPECT_GT(countNear(picture, box, QColor(0, 0, 255), 8), 200);
    EXPECT_GT(countNear(picture, box, Qt::white, 8), 200);
}

// The colour is written alpha first, so "#80ff0000" is red with alpha 0x80 = 128. One that cannot
// be parsed leaves the default in place.
TEST(TextPainter, SubtitleStylesGiveTheirColoursAndPlace) {
    orxt::SubtitleStyle s;
    s.color = "#80ff0000";
    s.outlineColor = "not a colour";
    s.centerX = 250;
    s.bottomY = 100;
    const orxr::TextStyle t = orxr::textStyleOf(s);
    EXPECT_EQ(t.color, QColor(255, 0, 0, 128));
    EXPECT_EQ(t.outlineColor, orxr::TextStyle{}.outlineColor);
    EXPECT_EQ(t.anchorX, 250);
    EXPECT_EQ(t.anchorY, 100);
    EXPECT_EQ(t.sizePx, s.sizePx);
}

// QPainter cannot paint on an indexed picture or a null one, so both must come back as errors.
// Empty text is no error: it succeeds and leaves the picture untouched.
TEST(TextPainter, PicturesItCannotDrawOnAreRefused) {
    QImage indexed(64, 64, QImage::Format_Indexed8);
    EXPECT_FALSE(orxr::drawText(indexed, "x", {}).ok());
    QImage empty;
    EXPECT_FALSE(orxr::drawText(empty, "x", {}).ok());
    QImage fine = blankPicture(64, 64);
    EXPECT_TRUE(orxr::drawText(fine, "", {}).ok());
    EXPECT_FALSE(inkBounds(fine).isValid());
}

}  // namespace
