// The video half of the movie item, checked on the pixels it shows, paints
// and writes, against an independent FFmpeg decode of the same movie.

#include <gtest/gtest.h>

#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "reelview/player_item2.h"
#include "support/host_capture.h"
#include "support/reference_frames.h"
#include "support/synthetic_frame.h"
#include "support/test_env.h"

namespace {

using orxa::PlayerItem2;

// What a draw callback was given.
struct DrawCall {
    int calls = 0;
    QSize imageSize;
    QTransform transform;
    int drawArg = 0;
    uint32_t tag = 0;
    double ratio = 0;
    const QGraphicsItem* item = nullptr;
};
// A draw callback receives no pointer to the test, so recordDraw leaves its findings here; SetUp
// clears them for each test.
DrawCall g_draw;

void recordDraw(orxa::FrameRender* render, QGraphicsItem* item, QPainter* painter, QImage* image,
                int drawArg) {
    ++g_draw.calls;
    g_draw.imageSize = image ? image->size() : QSize();
    g_draw.transform = painter->transform();
    g_draw.drawArg = drawArg;
    g_draw.tag = render->tag;
    g_draw.ratio = render->ratio;
    g_draw.item = item;
}

// Builds a render request with recognisable values for recordDraw to pick up. With withFunction
// false the mode stays non-zero but there is no function to call.
orxa::FrameRender drawingRender(bool withFunction = true) {
    orxa::FrameRender render;
    render.tag = 0xC0FFEE;
    render.mode = 1;
    render.ratio = 1.5;
    render.draw = withFunction ? recordDraw : nullptr;
    render.drawArg = 42;
    return render;
}

// Start of frame k of the 30000/1001 fps test movie, rounded up to a whole millisecond.
int frameTimeMs(int k) { return int(std::ceil(k * 1001.0 / 30.0)); }

class VideoPathTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        refs_ = new rvtest::ReferenceFrames(rvtest::decodeAll(rvtest::media("h264_bframes.mp4")));
    }
    static void TearDownTestSuite() {
        delete refs_;
        refs_ = nullptr;
    }
    void SetUp() override {
        rvtest::ensureApp();
        // Tests index refs_ by fixed numbers such as images[30], so a short decode stops the test
        // here.
        ASSERT_EQ(refs_->images.size(), 150u);
        g_draw = DrawCall();
        item_ = new PlayerItem2;
        scene_.addItem(item_);
        ASSERT_TRUE(item_->setMovie(rvtest::media("h264_bframes.mp4"), false, false));
        // The scene emits changed from the event loop, so repaints_ cannot rise until a test runs
        // that loop.
        QObject::connect(&scene_, &QGraphicsScene::changed, [this] { ++repaints_; });
    }

    orxa::FramePts at(int ms) const {
        orxa::FramePts pts;
        pts.timeMs = ms;
        pts.noAudio = true;
        return pts;
    }
    // The item as the scene paints it, at its natural size.
    QImage render() {
        // Source and target have one size, so scene pixels map one to one and can be compared
        // exactly.
        const QRectF bounds = item_->sceneBoundingRect();
        QImage out(bounds.size().toSize(), QImage::Format_ARGB32);
        // A new QImage holds undefined bytes; the transparent fill also tells an unpainted pixel
        // from one painted black.
        out.fill(Qt::transparent);
        QPainter painter(&out);
        scene_.render(&painter, QRectF(QPointF(0, 0), bounds.size()), bounds);
        return out;
    }
    QImage shown() {
        const QImage* image = item_->lockCurrentImage();
        if (!image) return QImage();
        // A deep copy, because the item can write later frames into the same pixels once the image
        // is unlocked.
        QImage copy = image->copy();
        item_->unlockImage(image);
        return copy;
    }
    // The image is the frame an in-order decode displays at ms, not a neighbour.
    void expectFrameAt(const QImage& image, int ms) {
        const int expected = refs_->indexAt(ms);
        // closestFrame alone would accept a bad picture that merely resembles the right frame
        // most. A mean difference below 3 out of 255 shows that the pixels really match.
        EXPECT_EQ(rvtest::closestFrame(image, refs_->images), expected) << "at " << ms << " ms";
        EXPECT_LT(rvtest::meanDiff(image, refs_->images[expected]), 3.0);
    }
    // One output frame into device; setup prepares the painter first.
    void outInto(QImage* device, const orxa::FramePts& pts,
                 const std::function<void(QPainter&)>& setup = nullptr) {
        QPainter painter(device);
        if (setup) setup(painter);
        item_->outFrame(pts, nullptr, &painter);
    }
    orxa::FramePts toDeviceAt(int ms) const {
        orxa::FramePts pts = at(ms);
        pts.toDevice = true;
        // Not a multiple of 250, so the output pass leaves the item's shown image alone; see
        // OutRefreshTest.
        pts.frameNo = 1;
        return pts;
    }
    static QImage magenta(int w, int h, QImage::Format format = QImage::Format_RGBA8888) {
        QImage image(w, h, format);
        image.fill(Qt::magenta);
        return image;
    }
    // Painting at half opacity would mix in the background; a copy does not.
    static void halfOpacity(QPainter& painter) { painter.setOpacity(0.5); }
    // The capture holds exactly one line, logged from the item's fixed site.
    // FFmpeg's own lines about the movie (see ffmpeg_log.cpp) are not the item's.
    static void expectOneLogLine(const rvtest::HostCapture& host, int level, int line,
                                 const char* text) {
        std::vector<rvtest::LogLine> logs;
        for (const rvtest::LogLine& l : host.logs())
            if (l.file != "ffmpeg_log.cpp") logs.push_back(l);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].level, level);
        EXPECT_EQ(logs[0].file, "player_item2");
        EXPECT_EQ(logs[0].line, line);
        EXPECT_EQ(logs[0].text, text);
    }
    // Also true for a repaint counted earlier in the test; set repaints_ to 0 first to wait for a
    // new one.
    bool waitForRepaint() {
        return rvtest::processEventsUntil([this] { return repaints_ > 0; });
    }

    static rvtest::ReferenceFrames* refs_;
    QGraphicsScene scene_;
    // Owned by scene_ once added, so the fixture does not delete it.
    PlayerItem2* item_ = nullptr;
    int repaints_ = 0;
};
rvtest::ReferenceFrames* VideoPathTest::refs_ = nullptr;

class FrameTimeTest : public VideoPathTest, public ::testing::WithParamInterface<int> {};

TEST_P(FrameTimeTest, SeekPaintsTheFrameShownAtThatTimeAfterAQueuedRepaint) {
    const int ms = GetParam();
    item_->prepareFrame(at(ms));
    // prepareFrame returns without waiting for the frame, so both the image and the repaint have
    // to be awaited.
    ASSERT_TRUE(rvtest::processEventsUntil([this] { return !shown().isNull() && repaints_ > 0; }));
    expectFrameAt(render(), ms);
}

TEST_P(FrameTimeTest, PlayShowsTheFrameAtOnceAndQueuesTheRepaint) {
    const int ms = GetParam();
    item_->playFrame(at(ms), nullptr);
    // Play has the frame in place when it returns; no event loop has run since, which is why the
    // repaint count below must be 0.
    expectFrameAt(shown(), ms);
    EXPECT_EQ(repaints_, 0) << "the repaint is queued, not drawn from the caller";
    ASSERT_TRUE(waitForRepaint());
    expectFrameAt(render(), ms);
}

// Frame k of the test movie starts at k × 33.3667 ms: 33/34 and 1000/1001 lie
// on either side of a frame start, 6000 is past the end.
INSTANTIATE_TEST_SUITE_P(Times, FrameTimeTest,
                         ::testing::Values(0, 33, 34, 1000, 1001, 2502, 2503, 4990, 6000));

class BorrowedRepaintTest : public VideoPathTest,
                            public ::testing::WithParamInterface<PlayerItem2::FrameFor> {};

TEST_P(BorrowedRepaintTest, AFrameDroppedForABorrowedImageStillQueuesARepaint) {
    item_->playFrame(at(0), nullptr);
    ASSERT_TRUE(waitForRepaint());
    // Forgets the first frame's repaint, so that the wait below looks for one caused by the
    // dropped frame.
    repaints_ = 0;
    const QImage* borrowed = item_->lockCurrentImage();
    ASSERT_NE(borrowed, nullptr);
    // Play returns after its update gave up; a seek's callback gives up on the
    // decoder's thread. Either way the repaint comes while the image is still lent.
    std::thread producer([this] { item_->playVFrame(GetParam(), at(1001), nullptr); });
    // The image is unlocked only after this join, so an update that waited for it would hang here
    // instead of dropping its frame.
    producer.join();
    const bool repainted = waitForRepaint();
    item_->unlockImage(borrowed);
    EXPECT_TRUE(repainted);
    expectFrameAt(shown(), 0);  // the frame itself was dropped
}

INSTANTIATE_TEST_SUITE_P(Kinds, BorrowedRepaintTest,
                         ::testing::Values(PlayerItem2::FrameFor_Play, PlayerItem2::FrameFor_Seek),
                         [](const ::testing::TestParamInfo<PlayerItem2::FrameFor>& info) {
                             return std::string(info.param == PlayerItem2::FrameFor_Play ? "Play"
                                                                                         : "Seek");
                         });

TEST_F(VideoPathTest, PlayAtEveryFrameTimeShowsEachFrameInTurn) {
    for (int k = 0; k < 40; ++k) {
        // Frame 1 starts at 33.37 ms and is asked for at 34; at 33 the item would rightly show
        // frame 0. The last step, k = 39, asks for 1302 ms.
        item_->playFrame(at(frameTimeMs(k)), nullptr);
        ASSERT_EQ(rvtest::closestFrame(shown(), refs_->images), k);
    }
}

TEST_F(VideoPathTest, SameSizedFramesReuseTheShownImage) {
    item_->playFrame(at(0), nullptr);
    const QImage* first = item_->lockCurrentImage();
    ASSERT_NE(first, nullptr);
    const uchar* bits = first->constBits();
    item_->unlockImage(first);
    item_->playFrame(at(1001), nullptr);
    const QImage* second = item_->lockCurrentImage();
    ASSERT_NE(second, nullptr);
    // An equal address means the second frame was written over the first, not into a new
    // allocation.
    EXPECT_EQ(second->constBits(), bits);
    item_->unlockImage(second);
    expectFrameAt(shown(), 1001);
}

struct OutRefreshCase {
    int frameNo;
    bool refreshed;
};

class OutRefreshTest : public VideoPathTest,
                       public ::testing::WithParamInterface<OutRefreshCase> {};

TEST_P(OutRefreshTest, OutputPassRefreshesTheItemEvery250Frames) {
    QImage device(64, 64, QImage::Format_RGBA8888);
    QPainter painter(&device);
    orxa::FramePts pts = at(1001);
    pts.frameNo = GetParam().frameNo;
    item_->outFrame(pts, nullptr, &painter);
    if (GetParam().refreshed) {
        expectFrameAt(shown(), 1001);
        EXPECT_TRUE(waitForRepaint());
    } else {
        // (-1, -1) is the size reported while nothing has been shown, so the item has not taken
        // this frame.
        EXPECT_EQ(item_->currentImageSize(false), QSize(-1, -1));
    }
}

// Multiples of 250 refresh the item, 0 and negative ones included; 1 and 249 are the neighbours
// that must not.
INSTANTIATE_TEST_SUITE_P(FrameNumbers, OutRefreshTest,
                         ::testing::Values(OutRefreshCase{0, true}, OutRefreshCase{1, false},
                                           OutRefreshCase{249, false}, OutRefreshCase{250, true},
                                           OutRefreshCase{-250, true}));

TEST_F(VideoPathTest, OutputWithoutPainterUpdatesTheItem) {
    item_->outFrame(at(1001), nullptr, nullptr);
    expectFrameAt(shown(), 1001);
}

TEST_F(VideoPathTest, ToDeviceWithEqualLineSizeCopiesWithoutPainting) {
    // The device has lines of 320 × 4 = 1280 bytes. Had the frame been painted at half opacity, a
    // black pixel would come out as about (128, 0, 128) over the magenta, and the comparison would
    // fail.
    QImage device = magenta(320, 240);
    outInto(&device, toDeviceAt(1001), halfOpacity);
    expectFrameAt(device, 1001);
}

TEST_F(VideoPathTest, ToDeviceWithWiderLinesCopiesRowsAndStaysInside) {
    // Lines of 1344 bytes, 64 more than the pixels need, so a single block copy of tightly packed
    // rows would put them in the wrong place. The 0xAB bytes after each row and after the last one
    // reveal a write that goes too far.
    const int line = 320 * 4 + 64;
    const int guard = 4096;
    std::vector<uchar> buffer(size_t(line) * 240 + guard, 0xAB);
    {
        QImage device(buffer.data(), 320, 240, line, QImage::Format_RGBA8888);
        outInto(&device, toDeviceAt(2002), halfOpacity);
        expectFrameAt(device.copy(), 2002);
    }
    for (int y = 0; y < 240; ++y)
        for (int i = 320 * 4; i < line; ++i)
            ASSERT_EQ(buffer[size_t(y) * line + i], 0xAB) << "row padding " << y;
    for (size_t i = size_t(line) * 240; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xAB) << "past the device image";
}

TEST_F(VideoPathTest, ToDeviceOfAnotherSizePaintsAtTheOrigin) {
    QImage device = magenta(400, 300);
    outInto(&device, toDeviceAt(1001));
    // The frame covers (0, 0) to (319, 239) unscaled, so (320, 0) is the first pixel to its right
    // and must still be magenta.
    expectFrameAt(device.copy(0, 0, 320, 240), 1001);
    EXPECT_EQ(device.pixelColor(399, 299), QColor(Qt::magenta));
    EXPECT_EQ(device.pixelColor(320, 0), QColor(Qt::magenta));
}

struct OutPaintCase {
    const char* name;
    bool transformed;  // the painter is moved to (320, 240)
    QRect clip;
    QRect drawnAt;  // where the frame (or its clip part) lands in the 640x480 device
};

class OutPaintTest : public VideoPathTest, public ::testing::WithParamInterface<OutPaintCase> {};

TEST_P(OutPaintTest, ItemDrawsTheFrameOrItsClipPart) {
    const OutPaintCase& c = GetParam();
    item_->setClipRect(c.clip);
    QImage device = magenta(640, 480, QImage::Format_ARGB32);
    outInto(&device, at(1001), [&](QPainter& p) {
        if (c.transformed) p.translate(320, 240);
    });
    // The clip counts only when the painter has been moved; under an identity transform the whole
    // frame is expected. Frame 30 is the one that starts at 1001 ms.
    const QImage expected =
        c.clip.isValid() && c.transformed ? refs_->images[30].copy(c.clip) : refs_->images[30];
    EXPECT_LT(rvtest::meanDiff(device.copy(c.drawnAt), expected), 3.0);
    EXPECT_EQ(device.pixelColor(639, 479), QColor(Qt::magenta));
}

TEST_P(OutPaintTest, DrawFunctionGetsTheFrameAndTheTranslation) {
    const OutPaintCase& c = GetParam();
    item_->setClipRect(c.clip);
    QImage device = magenta(640, 480, QImage::Format_ARGB32);
    orxa::FramePts pts = at(1001);
    pts.render = drawingRender();
    outInto(&device, pts, [&](QPainter& p) {
        if (c.transformed) p.translate(320, 240);
    });
    ASSERT_EQ(g_draw.calls, 1);
    EXPECT_EQ(g_draw.imageSize, c.drawnAt.size());
    // The callback's origin is the top left corner of the drawn part, not the point the painter
    // was moved to: in moved_clip the painter starts at (320, 240) and must arrive at (220, 190).
    EXPECT_EQ(g_draw.transform.dx(), c.drawnAt.left());
    EXPECT_EQ(g_draw.transform.dy(), c.drawnAt.top());
    EXPECT_EQ(g_draw.drawArg, 42);
    EXPECT_EQ(g_draw.tag, 0xC0FFEEu);
    EXPECT_EQ(g_draw.ratio, 1.5);
    EXPECT_EQ(g_draw.item, item_);
    // In the moved cases this is the centre of the drawn area, where painting by the item would
    // show.
    EXPECT_EQ(device.pixelColor(320, 240), QColor(Qt::magenta)) << "the item drew nothing itself";
}

// A moved painter puts the centre of the drawn part at (320, 240). The whole frame then starts at
// 320 - 160 = 160 and 240 - 120 = 120. For the odd clip, 101 / 2 and 51 / 2 round down to 50 and
// 25, giving (270, 215).
INSTANTIATE_TEST_SUITE_P(
    Painter, OutPaintTest,
    ::testing::Values(
        OutPaintCase{"identity", false, QRect(), QRect(0, 0, 320, 240)},
        OutPaintCase{"identity_ignores_clip", false, QRect(100, 50, 200, 100),
                     QRect(0, 0, 320, 240)},
        OutPaintCase{"moved_whole", true, QRect(), QRect(160, 120, 320, 240)},
        OutPaintCase{"moved_clip", true, QRect(100, 50, 200, 100), QRect(220, 190, 200, 100)},
        OutPaintCase{"moved_odd_clip", true, QRect(11, 7, 101, 51), QRect(270, 215, 101, 51)}),
    [](const ::testing::TestParamInfo<OutPaintCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(VideoPathTest, NonZeroModeWithoutDrawFunctionDrawsNothing) {
    QImage device = magenta(320, 240);
    orxa::FramePts pts = at(1001);
    // The non-zero mode hands drawing to the function, and with none set the item does not fall
    // back to painting the frame itself.
    pts.render = drawingRender(false);
    outInto(&device, pts);
    EXPECT_EQ(device.pixelColor(160, 120), QColor(Qt::magenta));
}

TEST_F(VideoPathTest, EmptyOutputFrameIsLoggedAndNothingDrawn) {
    rvtest::HostCapture host;
    // An item whose movie file has gone: its decoder cannot open, frames are empty.
    QTemporaryDir dir;
    const QString copy = dir.filePath("gone.mp4");
    ASSERT_TRUE(QFile::copy(rvtest::media("h264_bframes.mp4"), copy));
    PlayerItem2 item;
    ASSERT_TRUE(item.setMovie(copy, true, false));
    // The order matters: setMovie is given a file that exists, and outFrame must find it gone.
    ASSERT_TRUE(QFile::remove(copy));
    orxa::memCollection(0);
    QImage device = magenta(320, 240);
    {
        QPainter painter(&device);
        item.outFrame(at(1001), nullptr, &painter);
    }
    EXPECT_EQ(device.pixelColor(160, 120), QColor(Qt::magenta));
    expectOneLogLine(host, 2, 447, "\"---> 帧为空\"\n");
}

// Painting, with frames put in by hand: R and G of pixel (x, y) are x and y.
class PaintTest : public VideoPathTest {
protected:
    // A reduced frame: 160x120 shown for a 320x240 movie (divider 2).
    void showReduced() {
        // Goes straight to the update that puts a frame in the item, with no decoder, so the pixel
        // values are known exactly.
        orxa::priUpdateVFrame(item_->m_d, rvtest::patternFrame(160, 120, 320, 240));
    }
    // The address of the shown image's pixels.
    const uchar* shownBits() {
        const QImage* image = item_->lockCurrentImage();
        EXPECT_NE(image, nullptr);
        // Meant for comparing addresses; pixels must not be read through it after the unlock.
        const uchar* bits = image ? image->constBits() : nullptr;
        item_->unlockImage(image);
        return bits;
    }
    // (x, y) is in the rendered image, (sx, sy) in the frame it was painted from; the colours must
    // match exactly.
    static void expectPixel(const QImage& image, int x, int y, int sx, int sy) {
        EXPECT_EQ(image.pixelColor(x, y), rvtest::patternColor(sx, sy)) << x << "," << y;
    }
};

TEST_F(PaintTest, NoFrameFillsBlack) {
    const QImage image = render();
    ASSERT_EQ(image.size(), QSize(320, 240));
    for (QPoint p : {QPoint(0, 0), QPoint(319, 239), QPoint(160, 120)})
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::black));
}

struct PaintCase {
    const char* name;
    QSize frame;  // shown frame of the 320x240 movie: 160x120 is reduced by 2
    // Given in pixels of the 320x240 movie, even when the shown frame is smaller.
    QRect clip;
    QSize rendered;
    std::vector<std::pair<QPoint, QPoint>> samples;  // rendered pixel -> frame pixel
};

class PaintPixelsTest : public PaintTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintPixelsTest, PaintsTheFrameOrTheClipPartInOriginPixels) {
    const PaintCase& c = GetParam();
    orxa::priUpdateVFrame(item_->m_d,
                          rvtest::patternFrame(c.frame.width(), c.frame.height(), 320, 240));
    item_->setClipRect(c.clip);
    const QImage image = render();
    // Fatal, because the samples index into an image of this size.
    ASSERT_EQ(image.size(), c.rendered);
    for (const auto& [at, from] : c.samples) expectPixel(image, at.x(), at.y(), from.x(), from.y());
}

// Rendered pixels of a reduced frame map to the frame by halving and rounding down: (101, 51)
// comes from (50, 25). With the clip, its halved corner is added: (61, 31) comes from (50 + 30, 25
// + 15) = (80, 40). A QRect built from two corners includes both, so that clip is 200x100.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaintPixelsTest,
    ::testing::Values(
        PaintCase{"whole_reduced",
                  {160, 120},
                  QRect(),
                  {320, 240},
                  {{{0, 0}, {0, 0}}, {{101, 51}, {50, 25}}, {{319, 239}, {159, 119}}}},
        PaintCase{"whole_full",
                  {320, 240},
                  QRect(),
                  {320, 240},
                  {{{5, 7}, {5, 7}}, {{319, 239}, {319, 239}}}},
        // (100, 50)-(299, 149) becomes (50, 25, 100, 50) of the reduced frame, scaled twice.
        PaintCase{"clip_reduced",
                  {160, 120},
                  QRect(QPoint(100, 50), QPoint(299, 149)),
                  {200, 100},
                  {{{0, 0}, {50, 25}}, {{199, 99}, {149, 74}}, {{61, 31}, {80, 40}}}},
        PaintCase{"clip_full",
                  {320, 240},
                  QRect(100, 50, 200, 100),
                  {200, 100},
                  {{{0, 0}, {100, 50}}, {{199, 99}, {299, 149}}}}),
    [](const ::testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

TEST_F(PaintTest, DrawFunctionGetsTheShownImageOrItsClipPart) {
    orxa::FramePts pts = at(0);
    pts.render = drawingRender();
    // Gives the item the draw function along with a full-size frame; showReduced then swaps the
    // picture, and the function must stay in force.
    item_->playVFrame(PlayerItem2::FrameFor_Play, pts, nullptr);
    showReduced();
    render();
    EXPECT_EQ(g_draw.calls, 1);
    EXPECT_EQ(g_draw.imageSize, QSize(160, 120));
    EXPECT_EQ(g_draw.drawArg, 42);
    item_->setClipRect(QRect(QPoint(100, 50), QPoint(299, 149)));
    render();
    EXPECT_EQ(g_draw.calls, 2);
    // The 200x100 clip is in movie pixels, so half of it in each direction is cut from the reduced
    // image.
    EXPECT_EQ(g_draw.imageSize, QSize(100, 50));
}

// orxa::priUpdateVFrame and the borrowed image.
TEST_F(PaintTest, FrameUpdateReusesSameSizeAndLogsAReplacement) {
    rvtest::HostCapture host;
    showReduced();
    // Passing true asks for the movie's own size, false for that of the picture in memory;
    // movieFrameRect follows the picture.
    EXPECT_EQ(item_->currentImageSize(true), QSize(320, 240));
    EXPECT_EQ(item_->currentImageSize(false), QSize(160, 120));
    EXPECT_EQ(item_->movieFrameRect(), QRect(0, 0, 160, 120));
    const uchar* bits = shownBits();

    // The extra argument 9 changes the pattern's colours, so old and new content of the same
    // buffer can be told apart.
    orxa::priUpdateVFrame(item_->m_d, rvtest::patternFrame(160, 120, 320, 240, 9));
    EXPECT_EQ(shownBits(), bits);
    EXPECT_EQ(shown().pixelColor(5, 6), rvtest::patternColor(5, 6, 9));
    EXPECT_TRUE(host.logs().empty());

    // Two sizes in turn, as scrubbing shows reduced keyframe pictures and
    // exact frames: each size keeps its image, and each shows the newest frame.
    orxa::priUpdateVFrame(item_->m_d, rvtest::patternFrame(320, 240, 320, 240, 1));
    const uchar* fullBits = shownBits();
    EXPECT_EQ(item_->currentImageSize(false), QSize(320, 240));
    orxa::priUpdateVFrame(item_->m_d, rvtest::patternFrame(160, 120, 320, 240, 2));
    // The 160x120 image was kept while the full-size one was shown, so its address comes back.
    EXPECT_EQ(shownBits(), bits);
    EXPECT_EQ(shown().pixelColor(150, 110), rvtest::patternColor(150, 110, 2));
    orxa::priUpdateVFrame(item_->m_d, rvtest::patternFrame(320, 240, 320, 240, 3));
    EXPECT_EQ(shownBits(), fullBits);
    EXPECT_EQ(shown().pixelColor(300, 200), rvtest::patternColor(300, 200, 3));
    EXPECT_EQ(item_->currentImageSize(true), QSize(320, 240));
    EXPECT_TRUE(host.logs().empty()) << "no image was replaced";

    // A third size replaces the image of the size shown longest ago.
    orxa::priUpdateVFrame(item_->m_d, rvtest::patternFrame(80, 60, 320, 240));
    EXPECT_EQ(item_->currentImageSize(false), QSize(80, 60));
    // The two sizes were last shown in the order 160x120, 320x240, so the 80x60 frame pushes out
    // the 160x120 image, and that is the size in the log line.
    expectOneLogLine(host, 5, 407, "\"----> del orximage: origin(320x240), img(160x120)\"\n");
}

TEST_F(PaintTest, EmptyFramesAndNullRecordsAreIgnored) {
    orxa::priUpdateVFrame(item_->m_d, nullptr);
    orxa::priUpdateVFrame(nullptr, rvtest::patternFrame(16, 16, 16, 16));
    EXPECT_EQ(item_->currentImageSize(false), QSize(-1, -1));
    EXPECT_EQ(item_->lockCurrentImage(), nullptr);
}

TEST_F(PaintTest, BorrowedImageMakesAnUpdateDropItsFrame) {
    // Static because the message handler is a plain function pointer, so its lambda cannot
    // capture; cleared in case the test runs more than once in the process.
    static QStringList messages;
    messages.clear();
    showReduced();
    const QImage* borrowed = item_->lockCurrentImage();
    ASSERT_NE(borrowed, nullptr);
    QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    std::thread producer([this] {
        orxa::priUpdateVFrame(item_->m_d, rvtest::patternFrame(160, 120, 320, 240, 77));
    });
    // After the join the producer has ended, so the handler can be put back and messages read
    // without a lock.
    producer.join();
    qInstallMessageHandler(previous);
    // Checked while the image is still lent: the producer must not have written pattern 77 into
    // it.
    EXPECT_EQ(borrowed->pixelColor(3, 4), rvtest::patternColor(3, 4));
    item_->unlockImage(borrowed);
    EXPECT_TRUE(messages.contains("---- refresh tryLock()  failed."))
        << messages.join("|").toStdString();
    EXPECT_EQ(shown().pixelColor(3, 4), rvtest::patternColor(3, 4)) << "the frame was dropped";
}

}  // namespace
