// File ▸ Export… in the real program, driven through its command console:
// the project open in the editor written by orxrender with progress, the
// question before replacing a file, Cancel within a second, a crash of the
// render program that leaves the editor and its project as they were, and
// orxrender's reason shown when it fails.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "app_session.h"
#include "orxt/otio_file.h"

namespace {

// For steps of the editor itself, such as loading a project; the longer limit below is for waits
// that include rendering.
constexpr int kDeadlineMs = 30000;
constexpr int kExportDeadlineMs = 180000;
using State = QMap<QString, QString>;

// A stretch of the movie, in movie frames: {10, 40} takes frames 10 to 49.
struct Cut {
    int64_t start;
    int64_t frames;
};

// Cuts of one movie, picture and sound linked, at the movie's size and rate.
QString writeProject(const QString& dir, const QString& movie, int width, int height,
                     orxt::Rate rate, const std::vector<Cut>& cuts) {
    orxt::Project project;
    project.format = {width, height, rate, 48000, true};
    const size_t video = project.addTrack(orxt::TrackKind::Video, QStringLiteral("V1"));
    const size_t audio = project.addTrack(orxt::TrackKind::Audio, QStringLiteral("A1"));
    for (const Cut& cut : cuts) {
        orxt::Clip picture;
        picture.name = QFileInfo(movie).fileName();
        picture.mediaUrl = movie;
        picture.source = {cut.start, cut.frames};
        picture.link = project.newLink();
        // Copied after the link is set, so picture and sound share it, while each cut gets a new
        // one.
        orxt::Clip sound = picture;
        // The audio track counts in its own units, so both the start and the length are converted
        // from frames.
        sound.source = {project.unitsAtFrame(orxt::TrackKind::Audio, cut.start),
                        project.unitsAtFrame(orxt::TrackKind::Audio, cut.frames)};
        project.editTrack(video).items.push_back(picture);
        project.editTrack(audio).items.push_back(sound);
    }
    const QString file = QDir(dir).filePath(QStringLiteral("cuts.otio"));
    return orxt::saveProject(project, file) ? file : QString();
}

// Waits for the expected duration rather than trusting the command's return, so a test goes on
// only once this project is the one loaded. The caller passes the sum of the cuts.
bool openProject(AppSession& app, const QString& otio, int64_t frames) {
    if (!app.started() || otio.isEmpty()) return false;
    app.command(QStringLiteral("loadProject ") + otio);
    return app.waitForState(
        QStringLiteral("trackdesk.project"),
        [frames](const State& s) { return s.value("duration").toLongLong() == frames; },
        kDeadlineMs);
}

State dialog(AppSession& app) {
    State s;
    for (const QString& line : app.command(QStringLiteral("trackdesk.exportDialog state"))) {
        // Splits at the first equals sign only, so a value such as a message or path may contain
        // others.
        const int eq = line.indexOf('=');
        if (eq > 0) s.insert(line.left(eq), line.mid(eq + 1));
    }
    return s;
}

// Polls the dialog until the condition holds. The state is read before the clock is checked, so
// there is at least one read, and on a timeout last still holds the latest state for the failure
// message.
bool waitForDialog(AppSession& app, const std::function<bool(const State&)>& done, int deadlineMs,
                   State* last) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        *last = dialog(app);
        if (done(*last)) return true;
        if (clock.elapsed() > deadlineMs) return false;
    }
}

// The phases in which an export is over, whether well or badly. Waiting for any of them lets a
// failed export show its message at once instead of using up the deadline.
bool ended(const State& s) {
    const QString phase = s.value("phase");
    return phase == "written" || phase == "failed" || phase == "cancelled";
}

// Returns the first line of the reply, or an empty string when there is none.
QString ask(AppSession& app, const QString& verb) {
    return app.command(QStringLiteral("trackdesk.exportDialog ") + verb).value(0);
}

// Has ffprobe decode the stream and count its frames, which checks the file independently of the
// numbers the dialog reports. Returns -1 when ffprobe does not start or finish within a minute;
// output that is no number counts as 0.
int64_t frameCount(const QString& movie, const char* stream = "v:0") {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QString::fromLatin1(stream),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), movie});
    if (!probe.waitForFinished(60000)) return -1;
    return probe.readAllStandardOutput().trimmed().toLongLong();
}

TEST(ExportE2eTest, WritesTheProjectWithProgressAndReplacesAFileOnlyWhenTold) {
    QTemporaryDir dir;
    // Three separate cuts of 40, 30 and 35 frames make the 105 frames expected throughout.
    const QString otio = writeProject(dir.path(), mediaFile(QStringLiteral("sample.mp4")), 1280,
                                      720, {25, 1}, {{10, 40}, {120, 30}, {200, 35}});
    AppSession app;
    ASSERT_TRUE(openProject(app, otio, 105));
    EXPECT_TRUE(app.command(QStringLiteral("panelhub.shortcuts"))
                    .contains(QStringLiteral("Ctrl+E: Export the project to a movie file")));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.export")).value(0), "1");
    State s = dialog(app);
    EXPECT_EQ(s.value("visible"), "1");
    EXPECT_EQ(s.value("phase"), "choosing");
    // The suggested name comes from the project file, cuts.otio, and lies in the same folder.
    EXPECT_EQ(s.value("file"), dir.filePath(QStringLiteral("cuts export.mp4")));

    const QString target = dir.filePath(QStringLiteral("out.mp4"));
    ASSERT_EQ(ask(app, QStringLiteral("preset h264-fast")), "1");
    ask(app, QStringLiteral("file ") + target);
    // The reply is not checked here; the outcome is read from the dialog's phase.
    ask(app, QStringLiteral("start"));
    ASSERT_TRUE(waitForDialog(app, ended, kExportDeadlineMs, &s)) << s.value("phase").toStdString();
    ASSERT_EQ(s.value("phase"), "written") << s.value("message").toStdString();
    EXPECT_EQ(s.value("done"), "105");
    EXPECT_EQ(s.value("total"), "105");
    EXPECT_TRUE(s.value("progress").startsWith(QStringLiteral("105 / 105 frames · ")))
        << s.value("progress").toStdString();
    EXPECT_EQ(s.value("message"), QStringLiteral("Written: ") + target);
    EXPECT_EQ(frameCount(target), 105);
    EXPECT_GT(frameCount(target, "a:0"), 0) << "no sound";
    // No partial file may stay beside the finished one.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));

    // The same name again: asked first; No leaves the file alone, Yes replaces it.
    ASSERT_TRUE(QFile::resize(target, 4321));
    ask(app, QStringLiteral("start"));
    s = dialog(app);
    EXPECT_EQ(s.value("phase"), "asking");
    EXPECT_EQ(s.value("question"), "1");
    EXPECT_EQ(ask(app, QStringLiteral("replace no")), "1");
    EXPECT_EQ(dialog(app).value("phase"), "choosing");
    // The file was cut to 4321 bytes above, so an unchanged size shows that No wrote nothing.
    EXPECT_EQ(QFileInfo(target).size(), 4321);
    ask(app, QStringLiteral("start"));
    EXPECT_EQ(ask(app, QStringLiteral("replace yes")), "1");
    ASSERT_TRUE(waitForDialog(app, ended, kExportDeadlineMs, &s));
    EXPECT_EQ(s.value("phase"), "written") << s.value("message").toStdString();
    // The full count shows that the truncated file was really replaced.
    EXPECT_EQ(frameCount(target), 105);
    EXPECT_EQ(app.quit(), 0);
}

TEST(ExportE2eTest, CancelEndsItWithinASecondAndACrashLeavesTheEditorAsItWas) {
    QTemporaryDir dir;
    // Three minutes of 1080p at the slow preset: far from done when stopped.
    const QString otio = writeProject(dir.path(), mediaFile(QStringLiteral("longgop_1080p.mp4")),
                                      1920, 1080, {30, 1}, {{0, 5400}});
    AppSession app;
    ASSERT_TRUE(openProject(app, otio, 5400));
    // Kept for comparison after the crash at the end of the test.
    const State before = app.state(QStringLiteral("trackdesk.project"));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.export")).value(0), "1");
    const QString target = dir.filePath(QStringLiteral("long.mp4"));
    ask(app, QStringLiteral("file ") + target);
    State s;
    // Five finished frames show that rendering is truly under way. An early end also stops the
    // wait, so the phase must be checked afterwards.
    auto running = [](const State& st) { return st.value("done").toLongLong() >= 5 || ended(st); };

    ask(app, QStringLiteral("start"));
    ASSERT_TRUE(waitForDialog(app, running, kExportDeadlineMs, &s));
    ASSERT_EQ(s.value("phase"), "running") << s.value("message").toStdString();
    // For the documentation: the dialog a while into the export.
    const QString shot = qEnvironmentVariable("ORX_EXPORT_SCREENSHOT");
    // Optional, and done before the pid is read because the wait overwrites s.
    if (!shot.isEmpty()) {
        waitForDialog(
            app, [](const State& st) { return st.value("done").toLongLong() >= 300 || ended(st); },
            kExportDeadlineMs, &s);
        EXPECT_EQ(ask(app, QStringLiteral("grab ") + shot), "1");
    }
    // Taken while the export runs, as the state is overwritten by the waits after Cancel.
    const pid_t first = static_cast<pid_t>(s.value("pid").toLongLong());
    ask(app, QStringLiteral("cancel"));
    // A slow cancel is recorded as a failure here, but the longer wait that follows lets the
    // remaining checks run on a finished export.
    EXPECT_TRUE(waitForDialog(app, ended, 1000, &s)) << "still running a second after Cancel";
    ASSERT_TRUE(waitForDialog(app, ended, kDeadlineMs, &s));
    EXPECT_EQ(s.value("phase"), "cancelled");
    EXPECT_EQ(s.value("message"), QStringLiteral("Cancelled: no file was written"));
    // Signal 0 delivers nothing and only tests whether the process exists, so a nonzero result
    // means it is gone.
    EXPECT_NE(::kill(first, 0), 0) << "orxrender outlived the cancel";
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));

    // The render program crashes: the editor says so, and keeps the project.
    ask(app, QStringLiteral("start"));
    ASSERT_TRUE(waitForDialog(app, running, kExportDeadlineMs, &s));
    ASSERT_EQ(s.value("phase"), "running");
    // A segmentation fault signal sent to the second render's own pid imitates a crash without
    // touching the editor.
    ASSERT_EQ(::kill(static_cast<pid_t>(s.value("pid").toLongLong()), SIGSEGV), 0);
    ASSERT_TRUE(waitForDialog(app, ended, kDeadlineMs, &s));
    EXPECT_EQ(s.value("phase"), "failed");
    EXPECT_EQ(s.value("message"),
              QStringLiteral("The export failed: the render program stopped unexpectedly"));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
    // Duration, clip count and the unsaved-changes flag must match the state from before both
    // exports.
    const State after = app.state(QStringLiteral("trackdesk.project"));
    EXPECT_EQ(after.value("duration"), before.value("duration"));
    EXPECT_EQ(after.value("clips"), before.value("clips"));
    EXPECT_EQ(after.value("dirty"), before.value("dirty"));
    EXPECT_EQ(app.quit(), 0);
}

// Provokes a failure with a target in a folder that does not exist, then checks how the reason is
// worded for the user.
TEST(ExportE2eTest, AFailureShowsTheRenderProgramsReason) {
    QTemporaryDir dir;
    const QString otio = writeProject(dir.path(), mediaFile(QStringLiteral("sample.mp4")), 1280,
                                      720, {25, 1}, {{0, 25}});
    AppSession app;
    ASSERT_TRUE(openProject(app, otio, 25));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.export")).value(0), "1");
    ask(app, QStringLiteral("file ") + dir.filePath(QStringLiteral("no/such/folder/out.mp4")));
    ask(app, QStringLiteral("start"));
    State s;
    ASSERT_TRUE(waitForDialog(app, ended, kExportDeadlineMs, &s));
    EXPECT_EQ(s.value("phase"), "failed");
    const QString message = s.value("message");
    EXPECT_TRUE(message.startsWith(QStringLiteral("The export failed: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("folder"))) << message.toStdString();
    // The reason must come without the program's name as a prefix.
    EXPECT_FALSE(message.contains(QStringLiteral("orxrender:"))) << message.toStdString();
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
