// The project session: edits and their signals, the dirty state, saving and
// loading the file, the playhead and the selection, the autosave.

#include "project_session.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>

#include "event_wait.h"
#include "orxt/otio_file.h"
#include "qt_app_environment.h"

// Each test makes its own session, fills it through edit() with made-up movies, and watches its
// signals with spies. A spy counts only what is emitted after it is made, so where it stands among
// the steps decides the expected counts. Projects are compared by the bytes writeOtio gives for
// them, which covers the whole written content at once. Files go into a temporary directory per
// test, and the autosave test waits on the event loop for its file.
ORX_QT_APP_ENVIRONMENT();

namespace trackdesk {
namespace {

// Media details filled in by hand, with no file opened. The duration counts milliseconds: 10
// seconds become 10000 at a rate of 1000, which is 250 frames at 25 fps.
orxt::MediaInfo movie(const QString& path, int seconds) {
    orxt::MediaInfo m;
    m.path = path;
    m.hasVideo = true;
    m.width = 640;
    m.height = 360;
    m.frameRate = orxt::Rate{25, 1};
    m.hasAudio = true;
    m.sampleRate = 48000;
    m.duration = orxt::RationalTime{seconds * 1000, orxt::Rate{1000, 1}};
    return m;
}

// Both movies go in as a single edit, so one undo takes both out again. Together they last 10 + 4
// seconds, 14 * 25 = 350 frames.
orxt::Status addTwoMovies(ProjectSession& session) {
    return session.edit([](orxt::Editor& e) {
        return e.addClips({movie("/media/a.mp4", 10), movie("/media/b.mp4", 4)});
    });
}

// The project must have a video track, since the optional is dereferenced unchecked. Items that
// are not clips are passed over, and 0 means the track holds no clip.
orxt::ClipId firstVideoClip(const orxt::Project& project) {
    const orxt::Track& track = project.track(*project.firstTrack(orxt::TrackKind::Video));
    for (const orxt::Item& item : track.items)
        if (const auto* clip = std::get_if<orxt::Clip>(&item)) return clip->id;
    return 0;
}

// A file that can't be opened reads as empty, just like an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ProjectSessionTest, AnEditEmitsEditedAndMakesTheProjectDirtyUntilUndone) {
    ProjectSession session;
    QSignalSpy edited(&session, &ProjectSession::edited);
    EXPECT_FALSE(session.dirty());
    ASSERT_TRUE(addTwoMovies(session));
    EXPECT_EQ(edited.count(), 1);
    EXPECT_TRUE(session.dirty());
    EXPECT_EQ(session.project().durationFrames(), 14 * 25);
    EXPECT_TRUE(session.undo());
    EXPECT_EQ(edited.count(), 2);
    EXPECT_FALSE(session.dirty());
    // Nothing is left to undo: the call says so and emits no signal.
    EXPECT_FALSE(session.undo());
    EXPECT_EQ(edited.count(), 2);
    EXPECT_TRUE(session.redo());
    EXPECT_TRUE(session.dirty());
}

TEST(ProjectSessionTest, AFailedEditChangesNothingAndSaysWhy) {
    ProjectSession session;
    ASSERT_TRUE(addTwoMovies(session));
    QSignalSpy edited(&session, &ProjectSession::edited);
    const orxt::Status status = session.edit([](orxt::Editor& e) { return e.split(12345, 10); });
    EXPECT_FALSE(status);
    EXPECT_FALSE(status.message().isEmpty());
    EXPECT_EQ(edited.count(), 0);
}

TEST(ProjectSessionTest, ThePlayheadStaysWithinTheProjectAndFollowsItsEnd) {
    ProjectSession session;
    ASSERT_TRUE(addTwoMovies(session));
    QSignalSpy moved(&session, &ProjectSession::playheadMoved);
    // Clamped to 0, where the playhead already is, so no move is signalled.
    session.setPlayhead(-5);
    EXPECT_EQ(session.playhead(), 0);
    EXPECT_EQ(moved.count(), 0);
    session.setPlayhead(100000);
    // The end itself is a valid position, one past the last frame, 349.
    EXPECT_EQ(session.playhead(), 14 * 25);
    ASSERT_EQ(moved.count(), 1);
    // The project gets shorter: the playhead comes along.
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.playhead(), 0);
    EXPECT_EQ(moved.count(), 2);
}

TEST(ProjectSessionTest, ClipsTakenOutLeaveTheSelection) {
    ProjectSession session;
    ASSERT_TRUE(addTwoMovies(session));
    const orxt::ClipId clip = firstVideoClip(session.project());
    QSignalSpy changed(&session, &ProjectSession::selectionChanged);
    session.setSelection({clip});
    EXPECT_EQ(changed.count(), 1);
    // Nobody touches the selection here: the session drops the deleted clip from it and signals
    // that as a second change.
    ASSERT_TRUE(session.edit([&](orxt::Editor& e) { return e.rippleDelete({clip}); }));
    EXPECT_TRUE(session.selection().empty());
    EXPECT_EQ(changed.count(), 2);
}

TEST(ProjectSessionTest, SaveAsThenLoadGivesTheSameProjectAndACleanState) {
    QTemporaryDir dir;
    ProjectSession session;
    ASSERT_TRUE(addTwoMovies(session));
    // No path has been given yet, so a plain save has nowhere to write.
    const orxt::Status needsFile = session.save();
    EXPECT_FALSE(needsFile);
    QSignalSpy saved(&session, &ProjectSession::saved);
    const QString path = dir.filePath("cut.otio");
    // The streamed message, with its second saveAs, is evaluated only when the assertion fails, so
    // a passing run saves once.
    ASSERT_TRUE(session.saveAs(path)) << session.saveAs(path).message().toStdString();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(session.dirty());
    EXPECT_EQ(session.path(), path);
    EXPECT_EQ(session.baseDir(), dir.path());

    ProjectSession reopened;
    QSignalSpy loaded(&reopened, &ProjectSession::loaded);
    ASSERT_TRUE(reopened.load(path));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_FALSE(reopened.dirty());
    EXPECT_EQ(orxt::writeOtio(reopened.project()), orxt::writeOtio(session.project()));
}

TEST(ProjectSessionTest, AFailedSaveKeepsTheOldFileAndTheDirtyState) {
    QTemporaryDir dir;
    ProjectSession session;
    ASSERT_TRUE(addTwoMovies(session));
    const QString path = dir.filePath("cut.otio");
    ASSERT_TRUE(session.saveAs(path));
    const QByteArray before = readAll(path);
    // Makes the project differ from the saved file, so that an overwritten file would show.
    ASSERT_TRUE(session.edit(
        [&](orxt::Editor& e) { return e.split(firstVideoClip(session.project()), 50); }));
    // A disk that takes no more than 100 bytes a file (for root too): the
    // temporary file cannot be written whole.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which would end the process by default. Ignored, it
    // lets the write fail with an error instead.
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so the old value can be put back without
    // privileges. The limit holds for the whole process, hence it is restored before the
    // expectations, whose output may go to a file too.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QSignalSpy saved(&session, &ProjectSession::saved);
    const orxt::Status status = session.save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(status);
    EXPECT_TRUE(status.message().contains(path)) << status.message().toStdString();
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(session.dirty());
    EXPECT_EQ(readAll(path), before);
    // The temporary file is gone as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cut.otio")});
}

TEST(ProjectSessionTest, ABrokenFileIsRefusedAndTheOpenProjectStays) {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.otio");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The JSON breaks off in the middle of a key.
    f.write(R"({"OTIO_SCHEMA": "Timeline.1", "tracks": {"OTIO_SCHEMA": "Stack.1", "chil)");
    f.close();
    ProjectSession session;
    ASSERT_TRUE(addTwoMovies(session));
    QSignalSpy loaded(&session, &ProjectSession::loaded);
    const orxt::Status status = session.load(path);
    EXPECT_FALSE(status);
    EXPECT_FALSE(status.message().isEmpty());
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(session.project().durationFrames(), 14 * 25);
}

TEST(ProjectSessionTest, TheAutosaveFollowsABurstOfEditsAndACleanQuitRemovesIt) {
    QTemporaryDir dir;
    ProjectSession session;
    const QString autosave = dir.filePath("autosave.otio");
    session.setAutosavePath(autosave);
    session.setAutosaveIntervals(60 * 1000, 10);
    ASSERT_TRUE(addTwoMovies(session));
    // The wait ends as soon as the file exists, so it has to be complete when it appears under
    // this name.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(autosave); }));
    const auto read = orxt::loadProject(autosave);
    ASSERT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(orxt::writeOtio(read.value()), orxt::writeOtio(session.project()));
    session.removeAutosave();
    EXPECT_FALSE(QFile::exists(autosave));
}

TEST(ProjectSessionTest, WriteAutosaveNowReturnsAFileWithTheProjectAsItIs) {
    QTemporaryDir dir;
    ProjectSession session;
    session.setAutosavePath(dir.filePath("autosave.otio"));
    ASSERT_TRUE(addTwoMovies(session));
    ASSERT_TRUE(session.edit(
        [&](orxt::Editor& e) { return e.trimOut(firstVideoClip(session.project()), -25); }));
    // Called straight after the edits, with no event loop run in between: the file must hold the
    // trim already.
    const QString path = session.writeAutosaveNow();
    ASSERT_EQ(path, dir.filePath("autosave.otio"));
    EXPECT_EQ(readAll(path), orxt::writeOtio(session.project()));
}

}  // namespace
}  // namespace trackdesk
