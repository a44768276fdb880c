// The real OrxAVEdit as a desktop program, driven through its command console:
// why a file does not open (in both languages) and the reset that follows,
// files with sound alone, the window's title, dropped files, what the window
// remembers between runs, full screen and loop, the key list and a quiet
// terminal.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <ostream>
#include <string>

#include "app_session.h"

// Stands outside the unnamed namespace because googletest finds PrintTo by argument-dependent
// lookup, which for QString searches the global namespace. Inside it, failed comparisons would no
// longer print the text in quotes.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Limits one wait, not a whole test: a test with three waits may take up to three times these 20
// seconds before it fails.
constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;

// A key that is absent or holds no number reads as 0, so the waits on a number below ask for a
// value above 0.
int num(const State& s, const char* key) { return s.value(QLatin1String(key)).toInt(); }
QString sampleMovie() { return mediaFile(QStringLiteral("sample.mp4")); }

// When last is given, it is handed on to waitForState, and callers use it to go on checking the
// state or to print it when the wait fails.
bool waitForEditor(AppSession& app, const std::function<bool(const State&)>& done,
                   State* last = nullptr) {
    return app.waitForState(QStringLiteral("trackdesk.state"), done, kDeadlineMs, last);
}

// The path is appended to the command as it stands, so a file URL can be passed as well as a plain
// path. Success means the editor reports loaded as 1, not merely that the command was sent.
bool openMovie(AppSession& app, const QString& path, State* last = nullptr) {
    app.command(QStringLiteral("loadProject ") + path);
    return waitForEditor(
        app, [](const State& s) { return s.value("loaded") == "1"; }, last);
}

// The result of the wait is dropped on purpose of the return value: if no error turns up in time,
// the text returned is empty and the caller's comparison fails.
QString errorAfterOpening(AppSession& app, const QString& path) {
    app.command(QStringLiteral("loadProject ") + path);
    State s;
    waitForEditor(
        app, [](const State& st) { return !st.value("error").isEmpty(); }, &s);
    return s.value("error");
}

// Copies at most count bytes from the start. The source is opened first, so a missing source
// leaves no empty target behind; a source with nothing to read gives false, because zero bytes are
// written.
bool copyBytes(const QString& from, const QString& to, qint64 count) {
    QFile in(from), out(to);
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
           out.write(in.read(count)) > 0;
}

// The damaged and odd files the table needs, made from the generated media.
class Fixtures {
public:
    // Files are put in place before their permissions are taken away, since a folder without
    // permissions could no longer be filled by an ordinary user. The modes for the other user are
    // set last.
    Fixtures() {
        // The moov box of the sample is cut short: a known container that cannot be read.
        copyBytes(sampleMovie(), truncated(), 4096);
        // The local variable hides the method of the same name, hence this-> here and further
        // down. The file is closed, and its text flushed, when the constructor ends, before a test
        // can open it.
        QFile subtitles(this->subtitles());
        if (subtitles.open(QIODevice::WriteOnly))
            subtitles.write(
                "1\n00:00:00,000 --> 00:00:02,000\nhello\n\n2\n00:00:03,000 --> "
                "00:00:04,000\nbye\n");
        QFile::copy(sampleMovie(), locked());
        // An empty set of permissions clears the read bit for everybody, the owner included, while
        // the folder around the file stays open. That separates this case from the closed folder
        // below.
        QFile::setPermissions(locked(), QFileDevice::Permissions());
        QDir(dir_.path()).mkdir(QStringLiteral("folder"));
        ::mkfifo(QFile::encodeName(pipe()).constData(), 0666);
        // A movie in a folder nobody may search.
        QDir(dir_.path()).mkdir(QStringLiteral("closed"));
        // Must come before the next step, which shuts the folder. The movie itself stays readable,
        // so only the folder on the way to it can be the reason for a refusal.
        QFile::copy(sampleMovie(), dir_.filePath(QStringLiteral("closed/movie.mp4")));
        QFile::setPermissions(dir_.filePath(QStringLiteral("closed")), QFileDevice::Permissions());
        // The program may run as another user (AppSession::Options::unprivileged).
        QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7755));
        // The hexadecimal digits of Qt's permissions stand for owner, user, group and others, so
        // 0x6644 becomes mode 0644 and 0x7755 above becomes 0755. An octal literal would set
        // different bits.
        QFile::setPermissions(truncated(), QFileDevice::Permissions(0x6644));
        QFile::setPermissions(this->subtitles(), QFileDevice::Permissions(0x6644));
    }
    QString truncated() const { return dir_.filePath(QStringLiteral("truncated.mp4")); }
    QString subtitles() const { return dir_.filePath(QStringLiteral("subtitles.srt")); }
    QString locked() const { return dir_.filePath(QStringLiteral("locked.mp4")); }
    QString folder() const { return dir_.filePath(QStringLiteral("folder")); }
    QString pipe() const { return dir_.filePath(QStringLiteral("pipe.mp4")); }
    QString closedIn() const { return dir_.filePath(QStringLiteral("closed/movie.mp4")); }
    // Gives the closed folder back to its owner so that it can be emptied. The body of a
    // destructor runs before the members are destroyed, so this happens before dir_ removes the
    // tree. The locked file needs no such step: deleting a file depends on its folder's
    // permissions.
    ~Fixtures() {
        QFile::setPermissions(dir_.filePath(QStringLiteral("closed")),
                              QFileDevice::Permissions(0x7700));
    }

private:
    // Owns every path handed out above; the folder and its contents are deleted with this object,
    // so it has to outlive the program that opens them.
    QTemporaryDir dir_;
};

// One way for an open to fail, with the reason expected in each language. The reasons are UTF-8
// text and are put after the path by the test.
struct FailedOpenCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    // A function rather than a string, because the table is built before any Fixtures object, and
    // so before its temporary folder, exists.
    std::function<QString(const Fixtures&)> path;
    const char* english;  // the reason after "Cannot open the movie "<path>": "
    const char* chinese;  // the reason after 无法打开视频“<path>”：
};

// Cases that need a made-up file take it from the fixtures; the rest ignore the argument and name
// generated media or a fixed path. A new row is run in both languages without further changes.
const FailedOpenCase kFailedOpens[] = {
    {"Missing", [](const Fixtures&) { return QStringLiteral("/nonexistent/folder/movie.mp4"); },
     "the file does not exist", "文件不存在"},
    {"NoPermission", [](const Fixtures& f) { return f.locked(); },
     "you have no permission to read the file", "没有读取该文件的权限"},
    {"NoSearchPermission", [](const Fixtures& f) { return f.closedIn(); },
     "you have no permission to open a folder on the way to it", "没有打开文件所在文件夹的权限"},
    {"Empty", [](const Fixtures&) { return mediaFile(QStringLiteral("empty.mp4")); },
     "it is an empty file", "这是一个空文件"},
    {"Folder", [](const Fixtures& f) { return f.folder(); }, "it is a folder, not a file",
     "这是一个文件夹，不是文件"},
    {"Pipe", [](const Fixtures& f) { return f.pipe(); }, "it is not a regular file",
     "这不是普通文件"},
    {"DevZero", [](const Fixtures&) { return QStringLiteral("/dev/zero"); },
     "it is a device, not a movie", "这是一个设备，不是视频"},
    {"UnknownVideoCodec",
     [](const Fixtures&) { return mediaFile(QStringLiteral("unknown_video_only.avi")); },
     "it holds video in a format that cannot be decoded: codec tag QQZZ",
     "文件中的视频格式无法解码：编码标签 QQZZ"},
    {"UnknownCodecs",
     [](const Fixtures&) { return mediaFile(QStringLiteral("unknown_codecs.avi")); },
     "it holds video and sound in formats that cannot be decoded: codec tag QQZZ, codec tag "
     "0x7777",
     "文件中的视频和音频格式无法解码：编码标签 QQZZ，编码标签 0x7777"},
    {"Text", [](const Fixtures&) { return mediaFile(QStringLiteral("not_media.mp4")); },
     "it holds no audio or video that can be decoded", "文件中没有可以解码的音频或视频"},
    {"SubtitlesOnly", [](const Fixtures& f) { return f.subtitles(); },
     "it holds no audio or video that can be decoded (container: SubRip subtitle; streams: subrip)",
     "文件中没有可以解码的音频或视频（容器：SubRip subtitle; 数据流：subrip）"},
    {"Truncated", [](const Fixtures& f) { return f.truncated(); },
     "the file is damaged (container: QuickTime / MOV)", "文件已损坏（容器：QuickTime / MOV）"},
};

// The second parameter chooses the language: true for Chinese, false for English.
class FailedOpenTest : public ::testing::TestWithParam<std::tuple<FailedOpenCase, bool>> {};

TEST_P(FailedOpenTest, TellsWhyInTheInterfaceLanguageAndLogsTheCause) {
    const auto& [c, chinese] = GetParam();
    // Declared before the session, so it is destroyed after it and the files stay in place for as
    // long as the program may use them.
    const Fixtures fixtures;
    const QString path = c.path(fixtures);
    AppSession::Options options;
    // The superuser may read files whatever their mode bits say, so the two permission cases would
    // not fail as expected if the program ran as root.
    options.unprivileged = true;
    options.language = chinese ? QStringLiteral("zh-CN.ini") : QStringLiteral("en-US.ini");
    options.logLevel.clear();  // the default level keeps warnings
    AppSession app(options);
    ASSERT_TRUE(app.started());
    // Both markers are filled by a single call to arg, so a percent sign and digit inside the path
    // are not mistaken for the place of the reason, as they could be with two calls in a row.
    const QString expected =
        chinese ? QStringLiteral("无法打开视频“%1”：%2").arg(path, QString::fromUtf8(c.chinese))
                : QStringLiteral("Cannot open the movie \"%1\": %2")
                      .arg(path, QString::fromUtf8(c.english));
    EXPECT_EQ(errorAfterOpening(app, path), expected);
    // The window's status must repeat the editor's message word for word, path and reason
    // included.
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("status"), expected);
    // The program quits before the log is read, so the log is complete by then.
    EXPECT_EQ(app.quit(), 0);
    // The log keeps the failure at the default level, with the technical cause.
    const QRegularExpression line(
        QStringLiteral("\\[2\\] mh open_failure\\.cpp:\\d+ \"cannot open %1: \\S.*\\(.+\\)\"")
            .arg(QRegularExpression::escape(path)));
    // The path is escaped because its dots would otherwise match any character. After it the
    // pattern asks for some text and a final part in parentheses, but leaves the wording open, as
    // the cause differs from case to case.
    EXPECT_TRUE(app.log().contains(line)) << app.log().toStdString();
}

// Combine pairs each of the 12 rows with both values of Bool, which makes 24 tests.
INSTANTIATE_TEST_SUITE_P(Files, FailedOpenTest,
                         ::testing::Combine(::testing::ValuesIn(kFailedOpens), ::testing::Bool()),
                         [](const auto& info) {
                             // The suffix keeps the two runs of a row apart: the row Missing gives
                             // Missing_en and Missing_zh.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_zh" : "_en");
                         });

// A pipe nobody writes to is refused at once: the next movie opens and the
// program quits as always.
TEST(DesktopTest, APipeGivenAsTheMovieHoldsUpNothing) {
    // Nothing here opens the pipe for writing, and a plain blocking open for reading would wait
    // until somebody did.
    const Fixtures fixtures;
    AppSession app;
    ASSERT_TRUE(app.started());
    app.command(QStringLiteral("loadProject ") + fixtures.pipe());
    // Sent without waiting for an answer to the first command, so a program stuck on the pipe
    // would never come to report this movie as loaded.
    app.command(QStringLiteral("loadProject ") + sampleMovie());
    State s;
    EXPECT_TRUE(waitForEditor(
        app, [](const State& st) { return st.value("loaded") == "1"; }, &s))
        << s.value("error").toStdString();
    EXPECT_EQ(app.quit(), 0);
}

// A movie one of whose streams no decoder reads plays what it can and says
// what it plays without; the log says so once.
struct UnplayableStreamCase {
    const char* name;
    const char* movie;
    // The %1 in the text is replaced by the full path of the movie.
    const char* note;  // after the quoted path
    // Looked for as a plain piece of the log, which must hold it exactly once.
    const char* logged;
    // True when the sound is what remains to be played, false when the pictures are.
    bool audioOnly;
};
// Lives in the same namespace as its type, where googletest looks for it; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const UnplayableStreamCase& c, std::ostream* os) { *os << c.name; }

const UnplayableStreamCase kUnplayableStreams[] = {
    {"Pictures", "unknown_video.avi",
     "Playing the sound only: \"%1\" holds video in a format that cannot be decoded: codec tag "
     "QQZZ",
     "no decoder for the video (none, tag QQZZ)", true},
    {"Sound", "unknown_sound.avi",
     "No sound: \"%1\" holds sound in a format that cannot be decoded: codec tag 0x7777",
     "no decoder for the sound (none, tag 0x7777)", false},
};

class UnplayableStreamTest : public testing::TestWithParam<UnplayableStreamCase> {};

// A stream that cannot be decoded must not fail the open: the movie counts as loaded, the note
// arrives as a message, and error stays empty.
TEST_P(UnplayableStreamTest, PlaysWhatDecodesAndSaysWhatItCannotPlay) {
    const UnplayableStreamCase& c = GetParam();
    const QString path = mediaFile(QString::fromLatin1(c.movie));
    AppSession::Options options;
    options.logLevel.clear();  // the default level keeps warnings
    AppSession app(options);
    ASSERT_TRUE(app.started());
    State s;
    ASSERT_TRUE(openMovie(app, path, &s));
    const QString expected = QString::fromUtf8(c.note).arg(path);
    EXPECT_EQ(s.value("message"), expected);
    EXPECT_EQ(s.value("audioOnly"), c.audioOnly ? "1" : "0");
    EXPECT_TRUE(s.value("error").isEmpty());
    if (c.audioOnly)
        EXPECT_TRUE(s.value("info").startsWith(QStringLiteral("audio only · 44.1 kHz · mono")))
            << s.value("info").toStdString();
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("status"), expected);
    app.command(QStringLiteral("trackdesk.play"));
    // Reaching 500 proves that playback moves on with the one stream that is left, not just that
    // the play command was taken.
    EXPECT_TRUE(waitForEditor(
        app, [](const State& st) { return num(st, "position") >= 500; }, &s));
    EXPECT_EQ(app.quit(), 0);
    const QString log = app.log();
    // Counted over the whole run, so opening, playing and quitting together may bring up the
    // complaint only once.
    EXPECT_EQ(log.count(QStringLiteral("unknown codec")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QString::fromUtf8(c.logged)), 1) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Streams, UnplayableStreamTest, testing::ValuesIn(kUnplayableStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// File managers and desktop launchers name files as URLs, percent-encoded.
TEST(DesktopTest, AFileUrlOpensTheFileItNames) {
    QTemporaryDir movies;
    // The space and the # are there because both need encoding in a URL: they become %20 and %23,
    // and a bare # would start a fragment and cut the name short.
    const QString movie = movies.filePath(QStringLiteral("my movie #1.mp4"));
    ASSERT_TRUE(QFile::copy(sampleMovie(), movie));
    const QString url = QUrl::fromLocalFile(movie).toString(QUrl::FullyEncoded);
    // Checks the premise of the test: with a name left unencoded, the rest would pass without
    // proving that the program decodes anything.
    ASSERT_TRUE(url.contains(QLatin1String("my%20movie%20%231.mp4"))) << url.toStdString();
    AppSession::Options options;
    options.arguments = QStringList{url};
    AppSession app(options);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(waitForEditor(app, [](const State& s) { return s.value("loaded") == "1"; }));
    // The title shows the decoded name, with its space and # back.
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("title"),
              QStringLiteral("my movie #1.mp4 — Orx Video Editor"));
    // Open Recent keeps the path, not the URL.
    EXPECT_EQ(app.command(QStringLiteral("panelhub.recent")), QStringList{movie});
    // The same through the host command, with the host named.
    State s;
    // Another movie goes in between, so that the next open has to replace it instead of finding
    // its file already open.
    ASSERT_TRUE(openMovie(app, mediaFile(QStringLiteral("audio_mp3.mp3"))));
    EXPECT_TRUE(openMovie(app, QStringLiteral("file://localhost") + url.mid(7), &s))
        << s.value("error").toStdString();
}

// One movie at a time: the files after the first are named, not dropped in silence.
TEST(DesktopTest, FilesAfterTheFirstOnTheCommandLineAreNamedInTheStatusBar) {
    const QString second = mediaFile(QStringLiteral("audio_mp3.mp3"));
    const QString third = mediaFile(QStringLiteral("vp9.webm"));
    AppSession::Options options;
    options.arguments = QStringList{sampleMovie(), second, third};
    AppSession app(options);
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(waitForEditor(app, [](const State& s) { return s.value("loaded") == "1"; }));
    // The unopened files are listed with their full paths, in the order of the command line.
    const QString notice =
        QStringLiteral("Only the first file opens; not opened: %1, %2").arg(second, third);
    State window;
    EXPECT_TRUE(app.waitForState(
        QStringLiteral("panelhub.state"),
        [&](const State& st) { return st.value("notice") == notice; }, kDeadlineMs, &window))
        << window.value("notice").toStdString();
    // The later arguments must not have taken the place of the first one.
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("title"),
              QStringLiteral("sample.mp4 — Orx Video Editor"));
    // Another movie opened by hand: the notice was about the command line.
    ASSERT_TRUE(openMovie(app, second));
    EXPECT_TRUE(app.waitForState(
        QStringLiteral("panelhub.state"),
        [](const State& st) { return st.value("notice").isEmpty(); }, kDeadlineMs));
}

TEST(DesktopTest, AFailedOpenAfterAGoodOneResetsTheEditorAndTheTitle) {
    AppSession app;
    ASSERT_TRUE(app.started());
    ASSERT_TRUE(openMovie(app, sampleMovie()));
    // Moves away from the start, so that the zero time and slider checked below can only come from
    // the reset.
    app.command(QStringLiteral("trackdesk.seek 9999"));
    // All ten thumbnails must be there first; otherwise finding none after the failure would say
    // nothing about their being cleared.
    ASSERT_TRUE(waitForEditor(app, [](const State& s) { return num(s, "thumbnails") == 10; }));
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("title"),
              QStringLiteral("sample.mp4 — Orx Video Editor"));

    EXPECT_FALSE(errorAfterOpening(app, QStringLiteral("/nonexistent/movie.mp4")).isEmpty());
    // Read once, without a wait: as soon as the error is visible, the rest of the editor must
    // already be reset.
    const State s = app.state(QStringLiteral("trackdesk.state"));
    EXPECT_EQ(s.value("loaded"), "0");
    EXPECT_EQ(s.value("time"), QStringLiteral("00:00:00:00 / 00:00:00:00"));
    EXPECT_EQ(s.value("slider"), QStringLiteral("0/0"));
    EXPECT_EQ(num(s, "thumbnails"), 0);
    EXPECT_EQ(num(s, "duration"), 0);
    EXPECT_EQ(s.value("info"), QStringLiteral("No movie open. Use File > Open…"));
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("title"),
              QStringLiteral("Orx Video Editor"));
    // The picture is gone too.
    EXPECT_NE(
        app.command(QStringLiteral("trackdesk.grab ") + app.path(QStringLiteral("p.png"))).value(0),
        "1");
}

TEST(DesktopTest, TheTitleNamesTheMovieInTheInterfaceLanguage) {
    AppSession::Options options;
    options.language = QStringLiteral("zh-CN.ini");
    AppSession app(options);
    ASSERT_TRUE(app.started());
    // With no movie open the title is the program's name alone, and that name is translated too.
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("title"),
              QStringLiteral("Orx剪辑"));
    ASSERT_TRUE(openMovie(app, sampleMovie()));
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("title"),
              QStringLiteral("sample.mp4 — Orx剪辑"));
}

TEST(DesktopTest, SoundAloneShowsItsOutlineAndPlaysWithoutFrameSteps) {
    AppSession app;
    ASSERT_TRUE(app.started());
    State s;
    ASSERT_TRUE(openMovie(app, mediaFile(QStringLiteral("audio_mp3.mp3")), &s));
    EXPECT_EQ(s.value("audioOnly"), "1");
    // Only the beginning is compared, up to the first decimal of the length, so the rest of the
    // text may vary with the file.
    EXPECT_TRUE(s.value("info").startsWith(QStringLiteral("audio only · 44.1 kHz · stereo · 4.0")))
        << s.value("info").toStdString();
    EXPECT_EQ(s.value("stepEnabled"), "0");
    EXPECT_TRUE(s.value("error").isEmpty());
    // The outline is waited for separately, as a movie may count as loaded before its waveform is
    // ready.
    EXPECT_TRUE(waitForEditor(app, [](const State& st) { return num(st, "waveform") > 0; }));
    app.command(QStringLiteral("trackdesk.play"));
    EXPECT_TRUE(waitForEditor(
        app, [](const State& st) { return num(st, "position") >= 500; }, &s));
    EXPECT_EQ(s.value("playing"), "1");

    // The first file is still playing at this point, so this also covers opening a movie during
    // playback. The change from 44.1 to 48 kHz shows that the information line was renewed.
    ASSERT_TRUE(openMovie(app, mediaFile(QStringLiteral("audio_aac.m4a")), &s));
    EXPECT_TRUE(s.value("info").startsWith(QStringLiteral("audio only · 48 kHz · stereo · 4.0")))
        << s.value("info").toStdString();
    // A movie with pictures brings the frame steps back.
    ASSERT_TRUE(openMovie(app, sampleMovie(), &s));
    EXPECT_EQ(s.value("audioOnly"), "0");
    EXPECT_EQ(s.value("stepEnabled"), "1");
}

TEST(DesktopTest, AFileDroppedOnTheWindowOpens) {
    AppSession app;
    ASSERT_TRUE(app.started());
    // A folder is turned down with 0, and the movie dropped next is accepted with 1, so the
    // refusal must not spoil later drops.
    EXPECT_EQ(app.command(QStringLiteral("panelhub.drop ") + QDir::tempPath()).value(0), "0");
    EXPECT_EQ(app.command(QStringLiteral("panelhub.drop ") + sampleMovie()).value(0), "1");
    EXPECT_TRUE(waitForEditor(app, [](const State& s) { return s.value("loaded") == "1"; }));
}

TEST(DesktopTest, RecentFilesGeometryAndLastFolderOutliveTheRun) {
    QTemporaryDir movies;
    const QString kept = movies.filePath(QStringLiteral("kept.mp4"));
    const QString gone = movies.filePath(QStringLiteral("gone.mp4"));
    ASSERT_TRUE(QFile::copy(sampleMovie(), kept));
    ASSERT_TRUE(QFile::copy(sampleMovie(), gone));
    // Declared outside the block because the second run needs it after the first session is gone.
    QString config;
    {
        AppSession first;
        ASSERT_TRUE(first.started());
        config = first.configDir();
        ASSERT_TRUE(openMovie(first, kept));
        ASSERT_TRUE(openMovie(first, gone));
        ASSERT_EQ(first.command(QStringLiteral("panelhub.resize 900x640")).value(0), "1");
        // Quitting comes before the copy, so that settings saved on the way out are among the
        // files copied.
        EXPECT_EQ(first.quit(), 0);
        QDir().mkpath(movies.filePath(QStringLiteral("keep-config")));
        // The second run reads what the first one left.
        for (const QString& name : QDir(config).entryList(QDir::Files))
            QFile::copy(config + '/' + name,
                        movies.filePath(QStringLiteral("keep-config/") + name));
        // From here on the path names the copy, which lives in the movies folder and so does not
        // depend on the first session's folder lasting.
        config = movies.filePath(QStringLiteral("keep-config"));
    }
    // Removed between the runs, so the first run has remembered a file that the second can no
    // longer find.
    ASSERT_TRUE(QFile::remove(gone));
    AppSession::Options options;
    options.configDir = config;
    AppSession second(options);
    ASSERT_TRUE(second.started());
    const State window = second.state(QStringLiteral("panelhub.state"));
    EXPECT_EQ(window.value("size"), QStringLiteral("900x640"));
    // Both movies were opened from this folder, so it is the one to remember even though one of
    // them has been deleted.
    EXPECT_EQ(window.value("lastFolder"), movies.path());
    EXPECT_EQ(second.command(QStringLiteral("panelhub.recent")), QStringList{kept});
    // The status gives the bare file name, unlike the recent list, which holds full paths.
    EXPECT_EQ(second.state(QStringLiteral("panelhub.state")).value("status"),
              QStringLiteral("No longer there, removed from Open Recent: gone.mp4"));
}

TEST(DesktopTest, FullScreenTogglesAndLoopPlaybackStartsAgain) {
    AppSession app;
    ASSERT_TRUE(app.started());
    // The same command switches full screen on and, when sent again below, off.
    app.command(QStringLiteral("panelhub.fullscreen"));
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("fullscreen"), "1");
    app.command(QStringLiteral("panelhub.fullscreen"));
    EXPECT_EQ(app.state(QStringLiteral("panelhub.state")).value("fullscreen"), "0");

    ASSERT_TRUE(openMovie(app, sampleMovie()));
    app.command(QStringLiteral("trackdesk.loop 1"));
    // Starts near the end so that playback soon has to wrap round.
    app.command(QStringLiteral("trackdesk.seek 9500"));
    app.command(QStringLiteral("trackdesk.play"));
    State s;
    EXPECT_TRUE(waitForEditor(
        app,
        [](const State& st) {
            // Playing forward from 9500, a position under 5000 can only be reached by starting
            // again. Asking for more than 100 rules out a player that jumped back to 0 and stayed
            // there.
            return st.value("playing") == "1" && num(st, "position") > 100 &&
                   num(st, "position") < 5000;
        },
        &s))
        << "position " << num(s, "position") << " playing " << s.value("playing").toStdString();
}

// Every key of the window, each with what it does.
TEST(DesktopTest, TheKeyListNamesEveryKey) {
    AppSession app;
    ASSERT_TRUE(app.started());
    const QStringList lines = app.command(QStringLiteral("panelhub.shortcuts"));
    QStringList keys;
    for (const QString& line : lines) {
        // A line such as "F11: Full screen" is cut at index 3, leaving the key F11. The search
        // begins at index 1, so the key has at least one character even if it is itself a colon.
        const int colon = line.indexOf(QStringLiteral(": "), 1);
        keys << line.left(colon);
        // A line without the separator gives -1 and fails here, as does one with nothing but
        // blanks after it.
        EXPECT_TRUE(colon > 0 && !line.mid(colon + 2).trimmed().isEmpty()) << line.toStdString();
    }
    // These keys must be present; further ones in the list do no harm, though each still needs its
    // description.
    for (const char* key :
         {"Ctrl+O", "Ctrl+Q", "F11", "F", "Esc", "Ctrl+L", "F1", "Space", "Left", "Right"})
        EXPECT_TRUE(keys.contains(QLatin1String(key)))
            << key << " in " << keys.join(' ').toStdString();
}

// The sound device as the user's machine may have it: one that plays (here it
// records to a file) and none at all; and a movie whose damage makes the
// decoder complain all along.
struct QuietCase {
    const char* name;
    const char* device;  // ORX_WAVEOUT_DEVICE; "" records into a file
    const char* movie;
    // Whether the device is expected to open; it decides both the silent flag and the log line the
    // test looks for.
    bool sound;
};
void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class QuietTerminalTest : public testing::TestWithParam<QuietCase> {};

// Runs a movie through loading, thumbnails, playing, a seek and quitting, and wants standard error
// empty at the end, even when the sound device fails or the movie is damaged.
TEST_P(QuietTerminalTest, PlayingAMovieWritesNothingOnTheTerminal) {
    AppSession::Options options;
    options.captureStandardError = true;
    options.device = QString::fromLatin1(GetParam().device);
    options.arguments = QStringList{mediaFile(QString::fromLatin1(GetParam().movie))};
    AppSession app(options);
    ASSERT_TRUE(app.started());
    // Waiting for all the thumbnails makes sure that the decoding done for them has had its chance
    // to write something too.
    ASSERT_TRUE(waitForEditor(app, [](const State& s) { return num(s, "thumbnails") == 10; }));
    app.command(QStringLiteral("trackdesk.play"));
    State s;
    // A missing sound device must not stop the movie: the position has to reach 2000 in the silent
    // case as well.
    ASSERT_TRUE(waitForEditor(
        app, [](const State& st) { return num(st, "position") >= 2000; }, &s));
    EXPECT_EQ(s.value("silent"), GetParam().sound ? "0" : "1");
    // Seeking while the movie plays adds the restart of decoding and sound to what must stay
    // quiet.
    app.command(QStringLiteral("trackdesk.seek 5000"));
    EXPECT_EQ(app.quit(), 0);
    // Standard error is read after quitting, so messages from the shutdown count as well. Qt
    // treats a null and an empty string as equal here.
    EXPECT_EQ(app.standardError(), QString());
    // What the sound output has to say went into the log instead.
    EXPECT_TRUE(app.log().contains(GetParam().sound ? QLatin1String("[waveout] opened")
                                                    : QLatin1String("CWaveOut::Open - Failed")))
        << app.log().toStdString();
}

// The damaged movie is paired with a working device, so whatever reaches the terminal there points
// to the decoder and not to missing sound.
INSTANTIATE_TEST_SUITE_P(
    Devices, QuietTerminalTest,
    testing::Values(QuietCase{"sound", "", "sample.mp4", true},
                    QuietCase{"noDevice", "no_such_pcm_device", "sample.mp4", false},
                    QuietCase{"damagedMovie", "", "bitflip.mp4", true}),
    [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

}  // namespace
