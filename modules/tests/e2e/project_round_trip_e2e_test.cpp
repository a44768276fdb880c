// A user's session with the real program: three files put into the project,
// trimmed, split and ripple-deleted, saved, the program quit, the project
// opened again: the same project (the file it saves again is byte for byte
// the one saved before).

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app_session.h"

namespace {

constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;

// The id of the clip on `track` whose place starts at `start`, else empty.
QString clipAt(AppSession& app, int track, qint64 start) {
    for (const QString& line : app.command(QStringLiteral("trackdesk.clips")))
        if (line.section(':', 0, 0).toInt() == track &&
            line.section(':', 2, 2).toLongLong() == start)
            return line.section(':', 1, 1);
    return QString();
}

QStringList clipsWithoutIds(AppSession& app) {
    QStringList out;
    for (const QString& line : app.command(QStringLiteral("trackdesk.clips")))
        out << line.section(':', 0, 0) + ':' + line.section(':', 2);
    return out;
}

bool edit(AppSession& app, const QString& words) {
    return app.command(QStringLiteral("trackdesk.edit ") + words) == QStringList{"ok"};
}

TEST(ProjectRoundTripE2eTest, ThreeFilesCutSavedQuitAndReopenedAreTheSameProject) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("three.otio"));
    QStringList clips;
    QByteArray saved;
    {
        AppSession app;
        ASSERT_TRUE(app.started());
        app.command(QStringLiteral("loadProject ") + mediaFile(QStringLiteral("sample.mp4")));
        ASSERT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.project"),
            [](const State& s) { return s.value("clips") == "2"; }, kDeadlineMs));
        ASSERT_TRUE(
            edit(app, QStringLiteral("add ") + mediaFile(QStringLiteral("h264_bframes.mp4"))));
        ASSERT_TRUE(edit(app, QStringLiteral("add ") + mediaFile(QStringLiteral("render_25.mp4"))));
        ASSERT_EQ(app.state(QStringLiteral("trackdesk.project")).value("clips"), "6");
        const qint64 second = 250;  // sample.mp4 is 10 s at 25 fps
        // Trim: the first clip ends a second earlier (a gap), the second starts 10 frames later.
        ASSERT_TRUE(edit(app, QStringLiteral("trimOut %1 -25").arg(clipAt(app, 0, 0))));
        const QString middle = clipAt(app, 0, second);
        ASSERT_FALSE(middle.isEmpty());
        ASSERT_TRUE(edit(app, QStringLiteral("trimIn %1 10").arg(middle)));
        // Split the second clip 40 frames in, and ripple delete its first half.
        ASSERT_TRUE(edit(app, QStringLiteral("split %1 %2").arg(middle).arg(second + 50)));
        ASSERT_TRUE(edit(app, QStringLiteral("ripple %1").arg(clipAt(app, 0, second + 10))));
        clips = clipsWithoutIds(app);
        ASSERT_EQ(app.command(QStringLiteral("trackdesk.saveAs ") + file), QStringList{"1"});
        saved = fileContents(file);
        // Saved: the quit asks nothing.
        EXPECT_EQ(app.quit(), 0);
    }
    ASSERT_FALSE(saved.isEmpty());
    AppSession::Options options;
    options.arguments = QStringList{file};
    AppSession app(options);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.project"),
        [&](const State& s) { return s.value("path") == file; }, kDeadlineMs));
    EXPECT_EQ(clipsWithoutIds(app), clips);
    const QString again = dir.filePath(QStringLiteral("again.otio"));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.saveAs ") + again), QStringList{"1"});
    EXPECT_EQ(fileContents(again), saved);
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
