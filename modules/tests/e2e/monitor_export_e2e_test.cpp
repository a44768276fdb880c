// What the Project monitor shows against what a lossless export writes, for
// a project of several tracks: a main track dissolving into a second clip, a
// picture in picture at half size and a see-through PNG above it. The real
// program shows each of a few frames paused (trackdesk.program.seek) and its
// monitor is grabbed as it is on screen; orxrender writes the project with
// the lossless preset. Each grab, where the monitor draws its picture, is the
// export's frame drawn there as the monitor draws one, within 2 levels per
// channel on average: at frames before, inside and after the dissolve, the
// picture in picture and the watermark on every one of them.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app_session.h"
#include "orxt/otio_file.h"
#include "orxt/project.h"
#include "reelview/movie_info.h"

namespace {

constexpr int kDeadlineMs = 60000;
constexpr int kExportDeadlineMs = 180000;
constexpr int kWidth = 320, kHeight = 240, kFps = 25;
constexpr int64_t kFrames = 80;
constexpr double kMostLevels = 2.0;
using State = QMap<QString, QString>;

orxt::Clip clipOf(orxt::Project& p, const QString& file, int64_t start, int64_t length,
                  orxt::MediaKind media = orxt::MediaKind::Movie) {
    orxt::Clip clip;
    clip.id = p.newClipId();
    clip.mediaUrl = mediaFile(file);
    clip.media = media;
    clip.source = orxt::Span{start, length};
    return clip;
}

// render_25 frames 0-39 dissolving over 10 frames (35-44) into render_b from
// its frame 60; render_b from its start at half size at (120, 90) above it,
// and the logo at (240, 16) above that.
orxt::Project composedProject() {
    orxt::Project p;
    p.format.width = kWidth;
    p.format.height = kHeight;
    p.format.frameRate = {kFps, 1};
    p.format.sampleRate = 48000;
    p.format.fixed = true;
    orxt::Transition dissolve;
    dissolve.inOffset = dissolve.outOffset = 5;
    const size_t main = p.addTrack(orxt::TrackKind::Video, "V1");
    p.editTrack(main).items = {clipOf(p, "render_25.mp4", 0, 40), dissolve,
                               clipOf(p, "render_b.mp4", 60, 40)};
    orxt::Clip pip = clipOf(p, "render_b.mp4", 0, kFrames);
    pip.transform = orxt::Transform{0.375, 0.375, 0.5, 0.5};
    p.editTrack(p.addTrack(orxt::TrackKind::Video, "V2")).items = {pip};
    orxt::Clip logo = clipOf(p, "render_logo.png", 0, kFrames, orxt::MediaKind::Image);
    logo.transform = orxt::Transform{0.75, 16.0 / kHeight, 0.2, 0.2};
    p.editTrack(p.addTrack(orxt::TrackKind::Video, "V3")).items = {logo};
    return p;
}

QRect rectOf(const QString& text) {
    const QStringList v = text.split(',');
    if (v.size() != 4) return QRect();
    return QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
}

// `frame` drawn into `area` of a black picture of `size` as the monitor draws
// its picture (RGBA, scaled smoothly).
QImage drawnAsMonitor(const QImage& frame, QSize size, const QRect& area) {
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, frame.convertToFormat(QImage::Format_RGBA8888));
    return canvas;
}

// Mean absolute difference per channel (0…255) inside `area`.
double meanDifference(const QImage& a, const QImage& b, const QRect& area) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = area.left(); col <= area.right(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * area.width() * area.height());
}

// The export's frame n, decoded by the program's own decoder.
QImage exportedFrame(const QString& movie, int64_t n) {
    // The middle of the frame, clear of rounding at either edge.
    return orxa::getMovieImage(movie, static_cast<int>((2 * n + 1) * 1000 / (2 * kFps)), 0, 0);
}

TEST(MonitorExportE2eTest, MonitorShowsWhatTheLosslessExportWrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString otio = dir.filePath(QStringLiteral("composed.otio"));
    const QString movie = dir.filePath(QStringLiteral("composed.mkv"));
    ASSERT_TRUE(orxt::saveProject(composedProject(), otio).ok());

    QProcess render;
    render.setProcessChannelMode(QProcess::ForwardedChannels);
    render.start(binDir() + QStringLiteral("/orxrender"),
                 {otio, QStringLiteral("-o"), movie, QStringLiteral("--preset"),
                  QStringLiteral("lossless"), QStringLiteral("--overwrite")});
    ASSERT_TRUE(render.waitForFinished(kExportDeadlineMs));
    ASSERT_EQ(render.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(render.exitCode(), 0);

    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.program.open ") + otio),
              QStringList{QStringLiteral("ok")});
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) {
            return s.value("frames").toLongLong() == kFrames && s.value("shown") == "0" &&
                   s.value("projectShown") == "1";
        },
        kDeadlineMs));

    // Before the dissolve, its first frame, its middle, its last, after it.
    const std::vector<int64_t> frames = {3, 35, 40, 44, 70};
    for (int64_t n : frames) {
        SCOPED_TRACE(QStringLiteral("frame %1").arg(n).toStdString());
        ASSERT_TRUE(app.command(QStringLiteral("trackdesk.program.seek %1").arg(n)).size() == 1);
        State s;
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.program.state"),
            [n](const State& st) { return st.value("shown").toLongLong() == n; }, kDeadlineMs, &s));
        EXPECT_EQ(s.value("error"), QString());
        const QString grabFile = dir.filePath(QStringLiteral("monitor_%1.png").arg(n));
        ASSERT_EQ(app.command(QStringLiteral("trackdesk.program.grab ") + grabFile),
                  QStringList{QStringLiteral("1")});
        const QImage grab(grabFile);
        const QRect area = rectOf(s.value("picture"));
        ASSERT_FALSE(grab.isNull());
        ASSERT_FALSE(area.isEmpty()) << s.value("picture").toStdString();
        ASSERT_TRUE(grab.rect().contains(area));
        const QImage frame = exportedFrame(movie, n);
        ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));
        const double levels = meanDifference(grab, drawnAsMonitor(frame, grab.size(), area), area);
        // The same comparison one frame off: how far apart neighbours are.
        const double neighbour = meanDifference(
            grab, drawnAsMonitor(exportedFrame(movie, n + 1), grab.size(), area), area);
        std::printf(
            "frame %lld: the monitor (%dx%d at %d,%d) and the export differ by %.2f levels "
            "(target <= %.1f); by %.2f against the export's next frame\n",
            static_cast<long long>(n), area.width(), area.height(), area.x(), area.y(), levels,
            kMostLevels, neighbour);
        EXPECT_LE(levels, kMostLevels);
        // Otherwise one frame too early or late would pass as well.
        EXPECT_GT(neighbour, levels);
    }
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
