// Files dropped on the main window (not on the timeline) in the real program:
// with a project open they join it, appended to its end in the order dropped
// as one undo step and listed in the media panel, a file that is no movie,
// sound or picture refused with a message; with none open, the first opens
// in the Source view as before.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app_session.h"
#include "orxt/otio_file.h"

namespace {

constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;
const QString kProject = QStringLiteral("trackdesk.project");

// The names of each track's clips in their order, "track:name".
QStringList clipNames(AppSession& app) {
    QStringList out;
    for (const QString& line : app.command(QStringLiteral("trackdesk.clips")))
        out << line.section(':', 0, 0) + ':' + line.section(':', 6);
    return out;
}

// A saved project of 50 frames of the sample movie, picture and sound.
QString savedProject(const QString& dir) {
    orxt::Project p;
    p.format = {1280, 720, {25, 1}, 48000, true};
    const size_t video = p.addTrack(orxt::TrackKind::Video, QStringLiteral("V1"));
    const size_t audio = p.addTrack(orxt::TrackKind::Audio, QStringLiteral("A1"));
    orxt::Clip picture;
    picture.id = p.newClipId();
    picture.name = QStringLiteral("sample.mp4");
    picture.mediaUrl = mediaFile(QStringLiteral("sample.mp4"));
    picture.source = {0, 50};
    picture.link = p.newLink();
    orxt::Clip sound = picture;
    sound.id = p.newClipId();
    sound.source = {0, p.unitsAtFrame(orxt::TrackKind::Audio, 50)};
    p.editTrack(video).items.push_back(picture);
    p.editTrack(audio).items.push_back(sound);
    const QString file = QDir(dir).filePath(QStringLiteral("dropped on.otio"));
    return orxt::saveProject(p, file) ? file : QString();
}

TEST(DropE2eTest, FilesDroppedOnTheWindowAreAppendedToTheProjectInOneUndoStep) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString otio = savedProject(dir.path());
    ASSERT_FALSE(otio.isEmpty());
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a shopping list, no movie\n");
    }
    AppSession app;
    ASSERT_TRUE(app.started());
    app.command(QStringLiteral("loadProject ") + otio);
    ASSERT_TRUE(app.waitForState(
        kProject, [](const State& s) { return s.value("clips") == "2"; }, kDeadlineMs));
    const QStringList before = clipNames(app);

    const QStringList dropped = {mediaFile(QStringLiteral("render_b.mp4")), notes,
                                 mediaFile(QStringLiteral("duck_voice.wav")),
                                 mediaFile(QStringLiteral("render_logo.png"))};
    ASSERT_EQ(app.command(QStringLiteral("panelhub.drop ") + dropped.join('|')).value(0), "1");
    State s;
    ASSERT_TRUE(app.waitForState(
        kProject, [](const State& st) { return st.value("clips") == "6"; }, kDeadlineMs, &s))
        << s.value("message").toStdString();
    EXPECT_EQ(clipNames(app), (QStringList{"0:sample.mp4", "0:render_b.mp4", "0:render_logo.png",
                                           "1:sample.mp4", "1:render_b.mp4", "1:duck_voice.wav"}));
    const QString message = s.value("message");
    EXPECT_TRUE(message.startsWith(QStringLiteral(
        "Added render_b.mp4, duck_voice.wav, render_logo.png to the end of the project; "
        "Not added to the project: ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("notes.txt"))) << message.toStdString();
    for (const char* name : {"render_b.mp4", "duck_voice.wav", "render_logo.png"})
        EXPECT_TRUE(s.value("media").contains(QLatin1String(name)))
            << s.value("media").toStdString();
    EXPECT_FALSE(s.value("media").contains(QStringLiteral("notes.txt")));
    EXPECT_EQ(s.value("dirty"), "1");

    // One step undoes the whole drop.
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.edit undo")).value(0), "ok");
    ASSERT_TRUE(app.waitForState(
        kProject, [](const State& st) { return st.value("clips") == "2"; }, kDeadlineMs));
    EXPECT_EQ(clipNames(app), before);
    EXPECT_EQ(app.quit(), 0);
}

TEST(DropE2eTest, WithNoProjectOpenADroppedMovieOpensInTheSourceView) {
    AppSession app;
    ASSERT_TRUE(app.started());
    // A movie opened on its own becomes a one-clip project, neither saved nor edited.
    app.command(QStringLiteral("loadProject ") + mediaFile(QStringLiteral("sample.mp4")));
    ASSERT_TRUE(app.waitForState(
        kProject, [](const State& s) { return s.value("clips") == "2"; }, kDeadlineMs));
    ASSERT_EQ(
        app.command(QStringLiteral("panelhub.drop ") + mediaFile(QStringLiteral("render_b.mp4")))
            .value(0),
        "1");
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        // render_b.mp4 is 320 × 240, the sample 1280 × 720.
        [](const State& s) { return s.value("loaded") == "1" && s.value("width") == "320"; },
        kDeadlineMs));
    const State s = app.state(kProject);
    EXPECT_EQ(s.value("clips"), "2");
    EXPECT_EQ(s.value("preview"), "Source");
    EXPECT_EQ(s.value("dirty"), "0");
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
