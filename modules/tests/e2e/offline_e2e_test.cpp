// A project whose media file went missing, in the real program: the Project
// monitor shows that clip as black with "Media offline: NAME" in its place,
// the other tracks drawn over it, and plays through it to the end; File ▸
// Export… refuses, naming the missing file.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include "app_session.h"
#include "orxt/otio_file.h"

namespace {

constexpr int kDeadlineMs = 60000;
using State = QMap<QString, QString>;

orxt::Clip clipOf(orxt::Project& p, const QString& file, int64_t start, int64_t frames) {
    orxt::Clip clip;
    clip.id = p.newClipId();
    clip.name = QFileInfo(file).fileName();
    clip.mediaUrl = file;
    clip.source = {start, frames};
    return clip;
}

// V1: the movie, 25 frames of a file since moved away, the movie again; V2:
// the movie small in the lower right while the missing clip plays.
QString writeProject(const QString& dir, const QString& movie, const QString& missing) {
    orxt::Project p;
    p.format = {1280, 720, {25, 1}, 48000, true};
    const size_t v1 = p.addTrack(orxt::TrackKind::Video, QStringLiteral("V1"));
    p.editTrack(v1).items = {clipOf(p, movie, 0, 25), clipOf(p, missing, 0, 25),
                             clipOf(p, movie, 50, 25)};
    const size_t v2 = p.addTrack(orxt::TrackKind::Video, QStringLiteral("V2"));
    orxt::Clip pip = clipOf(p, movie, 100, 25);
    pip.transform.x = 0.6;
    pip.transform.y = 0.7;
    pip.transform.width = 0.3;
    pip.transform.height = 0.25;
    p.editTrack(v2).items = {orxt::Gap{25, {}}, pip};
    const QString file = QDir(dir).filePath(QStringLiteral("offline.otio"));
    return orxt::saveProject(p, file) ? file : QString();
}

// The brightest and the mean grey of a part of the frame, given in fractions
// of the frame's size, in a grab of the monitor that shows the frame at `frame`.
struct Grey {
    int brightest = 0;
    double mean = 0;
};
Grey greyOf(const QImage& grab, const QRect& frame, double x, double y, double w, double h) {
    Grey g;
    const QRect area(frame.x() + int(x * frame.width()), frame.y() + int(y * frame.height()),
                     int(w * frame.width()), int(h * frame.height()));
    int64_t sum = 0, n = 0;
    for (int py = area.top(); py <= area.bottom(); ++py) {
        for (int px = area.left(); px <= area.right(); ++px) {
            const int v = qGray(grab.pixel(px, py));
            g.brightest = std::max(g.brightest, v);
            sum += v;
            ++n;
        }
    }
    g.mean = n ? double(sum) / double(n) : 0;
    return g;
}

QString ask(AppSession& app, const QString& verb) {
    return app.command(QStringLiteral("trackdesk.exportDialog ") + verb).value(0);
}

TEST(OfflineE2eTest, AMissingFilesClipShowsOfflineInItsPlaceAndPlaysThrough) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("moved away.mp4"));
    const QString otio = writeProject(dir.path(), mediaFile(QStringLiteral("sample.mp4")), missing);
    ASSERT_FALSE(otio.isEmpty());
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.program.open ") + otio),
              QStringList{QStringLiteral("ok")});
    State last;
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) { return s.value("frames") == "75" && s.value("shown") == "0"; },
        kDeadlineMs, &last))
        << last.value("error").toStdString();

    // Paused on the missing clip: black, its label across the middle, the
    // upper track's picture where it is.
    app.command(QStringLiteral("trackdesk.program.seek 37"));
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) { return s.value("shown") == "37"; }, kDeadlineMs, &last));
    EXPECT_EQ(last.value("error"), QString());
    const QString grab = dir.filePath(QStringLiteral("offline.png"));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.program.grab ") + grab).value(0), "1");
    const QImage picture(grab);
    ASSERT_FALSE(picture.isNull());
    const QStringList at = last.value("picture").split(',');
    ASSERT_EQ(at.size(), 4) << last.value("picture").toStdString();
    const QRect frame(at[0].toInt(), at[1].toInt(), at[2].toInt(), at[3].toInt());
    ASSERT_TRUE(picture.rect().contains(frame));
    EXPECT_LT(greyOf(picture, frame, 0.05, 0.05, 0.4, 0.3).brightest, 30);
    EXPECT_GT(greyOf(picture, frame, 0.2, 0.45, 0.6, 0.1).brightest, 200) << "no label";
    EXPECT_GT(greyOf(picture, frame, 0.62, 0.72, 0.26, 0.2).mean, 40)
        << "the upper track not drawn";

    // Played from the start: through the missing clip to the last frame.
    app.command(QStringLiteral("trackdesk.program.seek 0"));
    app.command(QStringLiteral("trackdesk.program.play"));
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) { return s.value("playing") == "0" && s.value("shown") == "74"; },
        kDeadlineMs, &last))
        << "stopped at " << last.value("shown").toStdString() << ": "
        << last.value("error").toStdString();
    EXPECT_EQ(last.value("error"), QString());

    // The export refuses, naming the missing file.
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.export")).value(0), "1");
    ask(app, QStringLiteral("file ") + dir.filePath(QStringLiteral("out.mp4")));
    ask(app, QStringLiteral("start"));
    QElapsedTimer clock;
    clock.start();
    QString phase, message;
    while (clock.elapsed() < kDeadlineMs) {
        phase = message = QString();
        for (const QString& line : app.command(QStringLiteral("trackdesk.exportDialog state"))) {
            if (line.startsWith(QStringLiteral("phase="))) phase = line.mid(6);
            if (line.startsWith(QStringLiteral("message="))) message = line.mid(8);
        }
        if (phase == "failed" || phase == "written") break;
    }
    EXPECT_EQ(phase, "failed");
    EXPECT_TRUE(message.contains(missing + QStringLiteral(": the file does not exist")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("media offline"))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out.mp4"))));
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
