// The autosave in the real program: written after a burst of edits, removed
// by a quit, and after a run that was killed offered at the next start
// ("Restore the unsaved project …?") as the project it was, unsaved.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app_session.h"

namespace {

// Checks the autosave over two runs of the program that share one settings folder.
// editUntilAutosaved() brings the first run to a saved project with one unsaved edit and its
// autosave on disk. The run then ends either by a kill, which leaves the autosave behind, or by a
// quit that discards the edit. The next run on the same folder shows whether the program asks to
// restore, and the folder's contents show what was cleaned up. The ConfigFolder must therefore
// outlive each AppSession made from it.
constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;

State project(AppSession& app) { return app.state(QStringLiteral("trackdesk.project")); }

bool waitForProject(AppSession& app, const std::function<bool(const State&)>& done,
                    State* last = nullptr) {
    return app.waitForState(QStringLiteral("trackdesk.project"), done, kDeadlineMs, last);
}

// Drops the second field, the clip's id, from each line: "a:7:b:c" becomes "a:b:c". Clips of two
// runs can then be compared by the rest of their fields.
QStringList clipsWithoutIds(AppSession& app) {
    QStringList out;
    for (const QString& line : app.command(QStringLiteral("trackdesk.clips")))
        out << line.section(':', 0, 0) + ':' + line.section(':', 2);
    return out;
}

// A configuration folder that outlives one run (English texts, no autoplay).
class ConfigFolder {
public:
    // Written here because AppSession writes no settings.ini into a folder it is given.
    ConfigFolder() {
        QFile f(dir_.filePath(QStringLiteral("settings.ini")));
        if (f.open(QIODevice::WriteOnly))
            f.write("[General]\nlanguage=en-US.ini\ntrackdesk.autoplay=0\n");
    }
    AppSession::Options options() const {
        AppSession::Options o;
        o.configDir = dir_.path();
        return o;
    }
    // The autosave files (each has a note beside it, "<file>.source").
    QStringList autosaves() const {
        // A folder that does not exist lists as empty, so it counts as no autosaves.
        return QDir(dir_.filePath(QStringLiteral("autosave")))
            .entryList({QStringLiteral("*.otio")}, QDir::Files);
    }
    // Takes in the notes beside the autosaves too, so an empty list means that nothing at all was
    // left behind.
    QStringList allFiles() const {
        return QDir(dir_.filePath(QStringLiteral("autosave"))).entryList(QDir::Files);
    }

private:
    QTemporaryDir dir_;
};

// The movie as the project, saved, then edited: the autosave is on disk.
bool editUntilAutosaved(AppSession& app, const QString& file, QStringList* clips) {
    // Returns false at the first step that fails. On success the project is dirty: `clips` holds
    // the clips after the split, while `file` holds the project from before it.
    app.command(QStringLiteral("loadProject ") + mediaFile(QStringLiteral("sample.mp4")));
    if (!waitForProject(app, [](const State& s) { return s.value("clips") == "2"; })) return false;
    if (app.command(QStringLiteral("trackdesk.saveAs ") + file) != QStringList{"1"}) return false;
    // The id is the second field of the first clip's line; the split needs it.
    const QString clip = app.command(QStringLiteral("trackdesk.clips")).value(0).section(':', 1, 1);
    if (app.command(QStringLiteral("trackdesk.edit split %1 100").arg(clip)) != QStringList{"ok"})
        return false;
    *clips = clipsWithoutIds(app);
    const QString autosave = project(app).value("autosave");
    // The predicate ignores the state and looks at the disk; waitForState serves as the polling
    // loop, which also gives up if the program ends.
    return !autosave.isEmpty() &&
           app.waitForState(
               QStringLiteral("trackdesk.project"),
               [&](const State&) { return QFile::exists(autosave); }, kDeadlineMs);
}

TEST(AutosaveE2eTest, AfterAKilledRunTheNextStartOffersTheUnsavedProject) {
    ConfigFolder config;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cut.otio"));
    QStringList clips;
    {
        AppSession app(config.options());
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(editUntilAutosaved(app, file, &clips));
        // No quit runs, so the program cannot tidy up. The session's destructor then finds the
        // process gone and sends nothing.
        app.kill();
    }
    ASSERT_EQ(config.autosaves().size(), 1);
    // Read before the second run starts, to show later that restoring left the saved file
    // untouched.
    const QByteArray saved = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    AppSession app(config.options());
    ASSERT_TRUE(app.started());
    State s;
    ASSERT_TRUE(waitForProject(
        app, [](const State& st) { return !st.value("question").isEmpty(); }, &s));
    EXPECT_EQ(s.value("question"), "Restore the unsaved project cut.otio?");
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer yes")), QStringList{"1"});
    s = project(app);
    EXPECT_EQ(s.value("path"), file);
    EXPECT_EQ(s.value("dirty"), "1");
    EXPECT_EQ(s.value("message"), "Restored the unsaved project");
    // The split is there again, although the saved file does not have it.
    EXPECT_EQ(clipsWithoutIds(app), clips);
    // The file itself is as it was saved, before the edit.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), saved);
    // Only this run's autosave is left (written again for the unsaved edits).
    EXPECT_LE(config.autosaves().size(), 1);

    // With unsaved edits this raises a question instead of ending the program, and the answer
    // below settles it. quit() then gives the exit code whether or not the program has ended by
    // that time.
    app.command(QStringLiteral("panelhub.quit"));
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer discard")), QStringList{"1"});
    EXPECT_EQ(app.quit(), 0);
    EXPECT_TRUE(config.allFiles().isEmpty()) << config.allFiles().join(' ').toStdString();
}

TEST(AutosaveE2eTest, AQuitRemovesTheAutosaveAndTheNextStartAsksNothing) {
    ConfigFolder config;
    QTemporaryDir dir;
    {
        AppSession app(config.options());
        ASSERT_TRUE(app.started());
        QStringList clips;
        ASSERT_TRUE(editUntilAutosaved(app, dir.filePath(QStringLiteral("cut.otio")), &clips));
        app.command(QStringLiteral("panelhub.quit"));
        EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer discard")), QStringList{"1"});
        EXPECT_EQ(app.quit(), 0);
    }
    EXPECT_TRUE(config.allFiles().isEmpty()) << config.allFiles().join(' ').toStdString();
    AppSession app(config.options());
    ASSERT_TRUE(app.started());
    app.command(QStringLiteral("loadProject ") + mediaFile(QStringLiteral("sample.mp4")));
    // Waiting for the movie gives a question time to appear; checked right after the start, an
    // empty one would prove little.
    ASSERT_TRUE(waitForProject(app, [](const State& s) { return s.value("clips") == "2"; }));
    EXPECT_EQ(project(app).value("question"), "");
    // No answer is sent first: a program still waiting on a question would be killed at the
    // deadline and give -1.
    EXPECT_EQ(app.quit(), 0);
}

TEST(AutosaveE2eTest, ARestoreDeclinedRemovesTheAutosave) {
    ConfigFolder config;
    QTemporaryDir dir;
    {
        AppSession app(config.options());
        ASSERT_TRUE(app.started());
        QStringList clips;
        ASSERT_TRUE(editUntilAutosaved(app, dir.filePath(QStringLiteral("cut.otio")), &clips));
        app.kill();
    }
    AppSession app(config.options());
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(
        waitForProject(app, [](const State& st) { return !st.value("question").isEmpty(); }));
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer no")), QStringList{"1"});
    const State s = project(app);
    // Declining leaves an empty project without unsaved changes, so the quit below needs no answer
    // either.
    EXPECT_EQ(s.value("clips"), "0");
    EXPECT_EQ(s.value("dirty"), "0");
    EXPECT_TRUE(config.allFiles().isEmpty()) << config.allFiles().join(' ').toStdString();
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
