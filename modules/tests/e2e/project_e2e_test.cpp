// The project in the real program: a movie opened becomes a one-clip
// project, a project file opens (from the command line and by
// "loadProject"), saves and opens again the same; bad files are refused with
// a message and change nothing; unsaved edits are asked about before they
// are lost.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app_session.h"

namespace {

// Limit in milliseconds on each wait in these tests. The waits end as soon as their condition
// holds, so it costs time only when something fails.
constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;

// Truncate drops whatever the path held before. The result is true only if the whole array was
// accepted, so a short write counts as a failure; the file is closed when `f` goes out of scope,
// before the caller hands the path to the program.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Reads the state once, without waiting. Use it after a command whose effect is already in place;
// for work that goes on after the command, such as opening a file, use waitForProject().
State project(AppSession& app) { return app.state(QStringLiteral("trackdesk.project")); }

// Callers pass `last` when they check further fields of the state, or print it on failure; the
// others need only the verdict.
bool waitForProject(AppSession& app, const std::function<bool(const State&)>& done,
                    State* last = nullptr) {
    return app.waitForState(QStringLiteral("trackdesk.project"), done, kDeadlineMs, last);
}

// Opens the movie and waits until it is the project's one clip (picture and sound).
bool openMovieAsProject(AppSession& app, const QString& movie) {
    // Needs an empty project: with one already open, a movie goes to the Source view and the clip
    // count would not come from it.
    app.command(QStringLiteral("loadProject ") + movie);
    // Two clips stand for one movie, since picture and sound are listed as separate clips on their
    // own tracks.
    return waitForProject(app, [](const State& s) { return s.value("clips") == "2"; });
}

// The clips without their ids (which are the session's own, not the file's).
QStringList clipsWithoutIds(AppSession& app) {
    // Each line is fields joined by colons, the id being field 1. Field 0 and everything from
    // field 2 on are kept: "0:7:250:51:25:3" becomes "0:250:51:25:3".
    QStringList out;
    for (const QString& line : app.command(QStringLiteral("trackdesk.clips")))
        out << line.section(':', 0, 0) + ':' + line.section(':', 2);
    return out;
}

// The first clip's id on the first track.
QString firstClip(AppSession& app) {
    const QStringList clips = app.command(QStringLiteral("trackdesk.clips"));
    // With no clips the id is an empty string, and the caller notices at its check that the edit
    // command answers "ok".
    return clips.isEmpty() ? QString() : clips.first().section(':', 1, 1);
}

TEST(ProjectE2eTest, AMovieOpenedIntoAnEmptyProjectIsItsOneClip) {
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovieAsProject(app, mediaFile(QStringLiteral("sample.mp4"))));
    const State s = project(app);
    // 250 frames at 25 frames a second are 10 seconds. The sound clip below has the same length in
    // its own units: 10 × 48000 = 480000 samples.
    EXPECT_EQ(s.value("duration"), "250");
    EXPECT_EQ(s.value("rate"), "25/1");
    EXPECT_EQ(s.value("size"), "1280x720");
    EXPECT_EQ(s.value("tracks"), "2");
    // Opening a movie is no edit: nothing to save, nothing to undo.
    EXPECT_EQ(s.value("dirty"), "0");
    EXPECT_EQ(s.value("undo"), "");
    const QStringList clips = app.command(QStringLiteral("trackdesk.clips"));
    ASSERT_EQ(clips.size(), 2);
    // Picture and sound linked; the sound in samples at 48 kHz.
    EXPECT_EQ(clips[0].section(':', 5, 5), clips[1].section(':', 5, 5));
    EXPECT_EQ(clips[1].section(':', 3, 3), "480000");
    EXPECT_EQ(app.quit(), 0);
}

TEST(ProjectE2eTest, ASecondMovieGoesToTheSourceViewAndLeavesTheProjectAsItIs) {
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovieAsProject(app, mediaFile(QStringLiteral("sample.mp4"))));
    const QStringList before = app.command(QStringLiteral("trackdesk.clips"));
    app.command(QStringLiteral("loadProject ") + mediaFile(QStringLiteral("cut_gop25.mp4")));
    // "loaded" is already 1 from the first movie, so the duration has to tell the two apart: the
    // first lasts 10000 ms, and any other value means that the second has taken its place.
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) { return s.value("loaded") == "1" && s.value("duration") != "10000"; },
        kDeadlineMs));
    // The ids are compared too, so a clip replaced by an identical one would also fail here.
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.clips")), before);
    EXPECT_EQ(app.quit(), 0);
}

TEST(ProjectE2eTest, ASavedProjectOpensFromTheCommandLineAsItWasSaved) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cut.otio"));
    QStringList savedClips;
    {
        // The first session lives in its own block, so that it has quit and been destroyed before
        // the second one starts and reads the file.
        AppSession app;
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(openMovieAsProject(app, mediaFile(QStringLiteral("sample.mp4"))));
        // The cut goes through the picture and its linked sound, so two clips become four, the
        // number checked after the save.
        EXPECT_EQ(app.command(QStringLiteral("trackdesk.edit split %1 100").arg(firstClip(app))),
                  QStringList{"ok"});
        EXPECT_EQ(project(app).value("dirty"), "1");
        EXPECT_EQ(app.command(QStringLiteral("trackdesk.saveAs ") + file), QStringList{"1"});
        const State s = project(app);
        EXPECT_EQ(s.value("dirty"), "0");
        EXPECT_EQ(s.value("path"), file);
        EXPECT_EQ(s.value("message"), "Saved cut.otio");
        savedClips = clipsWithoutIds(app);
        EXPECT_EQ(savedClips.size(), 4);
        EXPECT_EQ(app.quit(), 0);
    }
    AppSession::Options options;
    // The path goes to the program as a start argument, not by a command. The test therefore has
    // to wait for the clips before it looks at anything else.
    options.arguments = QStringList{file};
    AppSession app(options);
    ASSERT_TRUE(app.started());
    State s;
    ASSERT_TRUE(waitForProject(
        app, [](const State& st) { return st.value("clips") == "4"; }, &s));
    EXPECT_EQ(s.value("path"), file);
    EXPECT_EQ(s.value("dirty"), "0");
    EXPECT_EQ(s.value("preview"), "Project");
    EXPECT_EQ(s.value("offline"), "0");
    EXPECT_EQ(clipsWithoutIds(app), savedClips);
    // Saved again unchanged: the same bytes.
    const QByteArray first = fileContents(file);
    // The bytes were read before this save. Opening and saving must therefore keep order, ids and
    // number formats as written in the file; anything made anew at each save would show as a
    // difference.
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.save")), QStringList{"1"});
    EXPECT_EQ(fileContents(file), first);
    EXPECT_EQ(app.quit(), 0);
}

// A good project file of two clips, as the program writes it.
QJsonObject goodProject(const QString& dir) {
    // Runs a session of its own, ended before the caller starts another. Any failure gives an
    // empty object, as does a file that does not parse, so callers must check isEmpty() before
    // they build on the result.
    AppSession app;
    const QString file = dir + QStringLiteral("/good.otio");
    // The order matters: each step runs only if the one before it succeeded, and the save comes
    // last because it needs the movie's clips.
    if (!app.started() || !openMovieAsProject(app, mediaFile(QStringLiteral("sample.mp4"))) ||
        app.command(QStringLiteral("trackdesk.saveAs ") + file) != QStringList{"1"})
        return {};
    app.quit();
    return QJsonDocument::fromJson(fileContents(file)).object();
}

// The first video clip's object in a project, changed by `change`.
QByteArray withFirstClip(QJsonObject timeline, const std::function<void(QJsonObject&)>& change) {
    // Qt's JSON objects and arrays are values: each step down takes a copy, and a change to it
    // does not reach its parent. `timeline` is itself a copy, so the caller's project stays good
    // for further use.
    QJsonObject stack = timeline["tracks"].toObject();
    QJsonArray tracks = stack["children"].toArray();
    QJsonObject track = tracks[0].toObject();
    QJsonArray items = track["children"].toArray();
    QJsonObject clip = items[0].toObject();
    change(clip);
    // The copies are put back from the innermost outwards: clip, items, track, tracks, stack,
    // timeline. Leaving out one step would lose the change and write the good project unchanged.
    items[0] = clip;
    track["children"] = items;
    tracks[0] = track;
    stack["children"] = tracks;
    timeline["tracks"] = stack;
    return QJsonDocument(timeline).toJson();
}

void setSourceRange(QJsonObject& clip, int start, int duration) {
    // Only the two "value" entries are replaced. The rest of each time object is carried over from
    // the good clip, so the numbers are the only thing wrong with the range.
    QJsonObject range = clip["source_range"].toObject();
    QJsonObject s = range["start_time"].toObject();
    QJsonObject d = range["duration"].toObject();
    s["value"] = start;
    d["value"] = duration;
    range["start_time"] = s;
    range["duration"] = d;
    clip["source_range"] = range;
}

// One way to spoil a project file. `make` gets the good project and returns the bytes to write; an
// empty result asks the test for an oversized file instead.
struct BadFile {
    const char* name;
    std::function<QByteArray(const QJsonObject& good)> make;
};

class BadProjectE2eTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadProjectE2eTest, IsRefusedWithAMessageAndTheOpenProjectAndTheFileStay) {
    QTemporaryDir dir;
    const QJsonObject good = goodProject(dir.path());
    ASSERT_FALSE(good.isEmpty());
    const QString file = dir.filePath(QStringLiteral("bad.otio"));
    const QByteArray bytes = GetParam().make(good);
    if (bytes.isEmpty()) {
        // A file far beyond any project's size, with no bytes of its own.
        QFile f(file);
        // resize() sets the length without any data being written: 80 × 1024 × 1024 = 83886080
        // bytes.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(80LL * 1024 * 1024));
    } else {
        ASSERT_TRUE(writeFile(file, bytes));
    }
    // Taken before the program sees the file and compared after it has quit, so a write during the
    // refusal or on the way out would both be noticed.
    const QByteArray before = fileContents(file);

    AppSession app;
    ASSERT_TRUE(app.started());
    // A project must be open first, or there would be nothing for a refused file to damage.
    ASSERT_TRUE(openMovieAsProject(app, mediaFile(QStringLiteral("sample.mp4"))));
    const QStringList clips = app.command(QStringLiteral("trackdesk.clips"));
    app.command(QStringLiteral("loadProject ") + file);
    State s;
    // The message marks the end of the attempt. Comparing the clips before it appears could pass
    // merely because the file had not been read yet.
    ASSERT_TRUE(waitForProject(
        app,
        [](const State& st) { return st.value("message").startsWith("Cannot open the project"); },
        &s));
    // The prefix is 25 characters long, so the message must have more than 35: a reason has to
    // follow, not just the prefix.
    EXPECT_GT(s.value("message").size(), QString("Cannot open the project: ").size() + 10)
        << s.value("message").toStdString();
    // The open project came from a movie and has no file. A refused file must not become its path,
    // or a later save would go there.
    EXPECT_EQ(s.value("path"), "");
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.clips")), clips);
    EXPECT_EQ(app.quit(), 0);
    EXPECT_EQ(fileContents(file), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadProjectE2eTest,
    ::testing::Values(
        BadFile{"Truncated",
                [](const QJsonObject& g) {
                    const QByteArray all = QJsonDocument(g).toJson();
                    // Half of the text ends inside objects that are still open, so it cannot parse
                    // as JSON.
                    return all.left(all.size() / 2);
                }},
        BadFile{"NotJson", [](const QJsonObject&) { return QByteArray("not a project\n"); }},
        BadFile{"WrongTypes",
                [](const QJsonObject& g) {
                    // Valid JSON with a string where an object belongs, so the refusal has to come
                    // from checking types, not from the parser.
                    return withFirstClip(g, [](QJsonObject& c) { c["source_range"] = "soon"; });
                }},
        BadFile{"ZeroDuration",
                [](const QJsonObject& g) {
                    return withFirstClip(g, [](QJsonObject& c) { setSourceRange(c, 0, 0); });
                }},
        BadFile{"NegativeDuration",
                [](const QJsonObject& g) {
                    return withFirstClip(g, [](QJsonObject& c) { setSourceRange(c, 0, -25); });
                }},
        BadFile{"OutsideItsMedia",
                [](const QJsonObject& g) {
                    // The movie has 250 frames. The range starts inside it, at 240, but ends at
                    // 240 + 100 = 340, so checking the start alone would let it through.
                    return withFirstClip(g, [](QJsonObject& c) { setSourceRange(c, 240, 100); });
                }},
        BadFile{"Huge", [](const QJsonObject&) { return QByteArray(); }}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(ProjectE2eTest, ClipsWhoseFilesAreGoneOpenOfflineInTheirPlace) {
    QTemporaryDir dir;
    const QJsonObject good = goodProject(dir.path());
    ASSERT_FALSE(good.isEmpty());
    const QString file = dir.filePath(QStringLiteral("moved.otio"));
    const QString gone = dir.filePath(QStringLiteral("gone.mp4"));
    // Only the picture's reference is changed; the sound clip still names the movie that exists.
    // Both clips must open, with the missing file reported.
    ASSERT_TRUE(writeFile(file, withFirstClip(good, [&](QJsonObject& c) {
                              QJsonObject refs = c["media_references"].toObject();
                              QJsonObject ref = refs["DEFAULT_MEDIA"].toObject();
                              ref["target_url"] = gone;
                              refs["DEFAULT_MEDIA"] = ref;
                              c["media_references"] = refs;
                          })));
    AppSession app;
    ASSERT_TRUE(app.started());
    app.command(QStringLiteral("loadProject ") + file);
    State s;
    ASSERT_TRUE(waitForProject(
        app, [](const State& st) { return st.value("clips") == "2"; }, &s));
    EXPECT_EQ(s.value("offline"), "1");
    EXPECT_TRUE(s.value("message").contains("offline") && s.value("message").contains("gone.mp4"))
        << s.value("message").toStdString();
    // The missing file does not shorten the project: the length comes from the clip's range in the
    // project file.
    EXPECT_EQ(s.value("duration"), "250");
    // The media panel marks the file that is gone.
    EXPECT_TRUE(waitForProject(
        app, [](const State& st) { return st.value("media").contains("gone.mp4 · offline"); }, &s))
        << s.value("media").toStdString();
    EXPECT_EQ(app.quit(), 0);
}

TEST(ProjectE2eTest, TheMediaPanelListsTheProjectsFilesWithTheirFacts) {
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovieAsProject(app, mediaFile(QStringLiteral("sample.mp4"))));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.edit add ") +
                          mediaFile(QStringLiteral("h264_bframes.mp4"))),
              QStringList{"ok"});
    State s;
    EXPECT_TRUE(waitForProject(
        app,
        [](const State& st) {
            // The whole text is compared inside the wait, because the facts of a file may arrive
            // after the edit has answered "ok". The literal holds characters beyond ASCII, which
            // Qt reads as UTF-8, so this source must stay in that encoding.
            return st.value("media") ==
                   "sample.mp4 · 0:10 · 1280×720 · 25.00 fps · h264/aac | "
                   "h264_bframes.mp4 · 0:05 · 320×240 · 29.97 fps · h264/aac";
        },
        &s))
        << s.value("media").toStdString();
    // The added clip is an unsaved edit. It is let go here, or the quit below would be held up by
    // the question.
    app.command(QStringLiteral("trackdesk.newProject"));
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer discard")), QStringList{"1"});
    EXPECT_EQ(app.quit(), 0);
}

TEST(ProjectE2eTest, UnsavedEditsAreAskedAboutBeforeAQuitOrANewProject) {
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovieAsProject(app, mediaFile(QStringLiteral("sample.mp4"))));
    // Takes 50 frames off the end: 250 − 50 = 200, the duration that must still be there after
    // Cancel.
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.edit trimOut %1 -50").arg(firstClip(app))),
              QStringList{"ok"});
    // New project: asked; Cancel keeps the edits.
    app.command(QStringLiteral("trackdesk.newProject"));
    State s = project(app);
    EXPECT_TRUE(s.value("question").startsWith("Save the changes to"))
        << s.value("question").toStdString();
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer cancel")), QStringList{"1"});
    s = project(app);
    EXPECT_EQ(s.value("question"), "");
    EXPECT_EQ(s.value("duration"), "200");
    // The window closed: asked; Cancel keeps the program running.
    app.command(QStringLiteral("panelhub.quit"));
    EXPECT_FALSE(project(app).value("question").isEmpty());
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer cancel")), QStringList{"1"});
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("visible"), "1");
    // New project again, the edits let go.
    app.command(QStringLiteral("trackdesk.newProject"));
    // Discard carries out the request that raised the question, so the project is empty and has no
    // unsaved edits. That is also what lets the quit at the end go through unasked.
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer discard")), QStringList{"1"});
    s = project(app);
    EXPECT_EQ(s.value("clips"), "0");
    EXPECT_EQ(s.value("dirty"), "0");
    // Nothing unsaved: the window closes without a question.
    EXPECT_EQ(app.quit(), 0);
}

TEST(ProjectE2eTest, SaveAnsweredToTheQuitSavesThenQuits) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kept.otio"));
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovieAsProject(app, mediaFile(QStringLiteral("sample.mp4"))));
    // Saved once beforehand so that the project has a path, and the later "save" answer can write
    // without needing a file name.
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.saveAs ") + file), QStringList{"1"});
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.edit trimIn %1 25").arg(firstClip(app))),
              QStringList{"ok"});
    app.command(QStringLiteral("panelhub.quit"));
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer save")), QStringList{"1"});
    EXPECT_EQ(app.quit(), 0);
    const QJsonObject saved = QJsonDocument::fromJson(fileContents(file)).object();
    // The trimmed clip is expected as the second child of the first track, not the first as in
    // withFirstClip(). If it were missing, the lookup would give an undefined value and toInt()
    // would return 0, which fails against 25.
    const QJsonObject clip = saved["tracks"]["children"][0]["children"][1].toObject();
    EXPECT_EQ(clip["source_range"]["start_time"]["value"].toInt(), 25)
        << fileContents(file).toStdString();
}

// I and O mark the source; A puts it, between the marks, at the end of the project.
TEST(ProjectE2eTest, TheSourceBetweenItsMarksIsAppendedToTheProject) {
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovieAsProject(app, mediaFile(QStringLiteral("sample.mp4"))));
    app.command(QStringLiteral("loadProject ") + mediaFile(QStringLiteral("h264_bframes.mp4")));
    // 5005 ms is the second movie's length. Without it the wait could end on the first movie, and
    // the marks would be set on the wrong source.
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.state"),
        [](const State& s) { return s.value("loaded") == "1" && s.value("duration") == "5005"; },
        kDeadlineMs));
    // Each mark is set at the current position, so each seek must come before its key, and both
    // marks before A.
    app.command(QStringLiteral("trackdesk.seek 1001"));
    app.command(QStringLiteral("trackdesk.key I"));
    app.command(QStringLiteral("trackdesk.seek 3003"));
    app.command(QStringLiteral("trackdesk.key O"));
    app.command(QStringLiteral("trackdesk.key A"));
    State s;
    ASSERT_TRUE(waitForProject(
        app, [](const State& st) { return st.value("clips") == "4"; }, &s))
        << s.value("message").toStdString();
    EXPECT_EQ(s.value("message"), "Added h264_bframes.mp4 to the end of the project");
    const QStringList clips = app.command(QStringLiteral("trackdesk.clips"));
    ASSERT_EQ(clips.size(), 4);
    // On the video track after the first movie's 250 frames: 1001 ms to 3036 ms
    // (the frame at 3003 ms included) at 25 fps: 25 to 76, 51 frames.
    const QString appended = clips[1];
    // The listing goes track by track, so index 1 is the second clip on the video track. The
    // fields checked are track, start in the project, length and start in the source.
    EXPECT_EQ(appended.section(':', 0, 0), "0");
    EXPECT_EQ(appended.section(':', 2, 2), "250");
    // At 25 frames a second 1001 ms is frame 25.03, rounded to 25, and 3036 ms is 75.9, rounded to
    // 76; 76 − 25 = 51. Rounding the end down would give 50.
    EXPECT_EQ(appended.section(':', 3, 3), "51") << appended.toStdString();
    EXPECT_EQ(appended.section(':', 4, 4), "25") << appended.toStdString();
    EXPECT_EQ(s.value("dirty"), "1");
    app.command(QStringLiteral("trackdesk.newProject"));
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer discard")), QStringList{"1"});
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
