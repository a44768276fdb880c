// OrxAVEdit driven as a user would: real program, real module host, a
// recording module in place of the editor's first module.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "orxtest/registered_modules.h"
#include "qt_environment.h"

namespace {

using orxtest::AppHarness;
using orxtest::RunResult;

// The pointer exists so that its initializer runs before main, which registers the environment
// ahead of RUN_ALL_TESTS. GoogleTest takes ownership of the object, so it must not be deleted
// here.
const auto* const qtEnvironment = testing::AddGlobalTestEnvironment(new orxtest::QtEnvironment);

// Writes a file and reports success only if the full content was accepted. It truncates an
// existing file, so callers check first where the old content matters, and it does not create
// missing parent folders.
bool touch(const QString& path, const QByteArray& content = "x") {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no program is run in a
        // half-made directory.
        ASSERT_TRUE(app.ready()) << "cannot lay out the application directory";
    }

    // Runs to the end and expects a normal exit with that code.
    RunResult runExpecting(const QStringList& args, int exitCode) {
        // The checks are EXPECTs because ASSERT macros need a function returning void. The caller
        // therefore gets the result even after a failure and can go on to examine the log and the
        // records.
        const RunResult r = app.run(args);
        EXPECT_TRUE(r.finished) << "still running at the deadline";
        EXPECT_FALSE(r.crashed) << r.standardError.toStdString();
        EXPECT_EQ(r.exitCode, exitCode) << r.standardError.toStdString();
        return r;
    }

    // GoogleTest makes a new fixture object for each test, so settings, records and environment
    // variables set through one harness object are not carried over by it to the next test.
    AppHarness app;
};

// Everything a module sees once it is loaded, and the order of the steps as
// the log and the records show them.
TEST_F(StartupTest, ModulesSeeTheFinishedStartAndReceiveTheProjectInTheLoop) {
    app.seedSettings({{"language", "zh-CN.ini"}});
    // The test does not create this file: what counts is that the path reaches the module
    // unchanged, including the Chinese characters, the blank and the umlaut.
    const QString project = QStringLiteral("/srv/影片/项目 Ü.orxproj");
    runExpecting({project}, 0);

    // The prefixes "int:", "bool:" and "text:" come from the recorder's describe(), so the kind of
    // a value is checked along with its content. Loop level 0 means the module was initialised
    // before the event loop ran; level 1 means "loadProject" arrived inside it. The translated
    // "tr.err_open" shows that the seeded language was already in force when the module was
    // loaded.
    const std::map<std::string, std::string> expected = {
        {"init.loopLevel", "0"},
        {"version", "2.3.7.10"},
        {"buildDate", "2023.12.21"},
        {"appId", "OrxAVEdit"},
        {"displayName", "Orx剪辑"},
        {"description",
         "简单易用的视频编辑软件，支持多轨道、精准裁剪、配音、字幕、水印、画中画、转场等功能"},
        {"company", "Orx Studio https://www.orx-studio.example"},
        {"website", "https://www.orx-studio.example"},
        {"value.host", "text:https://api.orx-studio.example/goapi"},
        {"value.channel_id", "int:10"},
        {"value.product_type", "int:2000"},
        {"value.release", "bool:1"},
        {"value.language", "text:zh-CN.ini"},
        {"logLevel", "5"},
        {"highDpi", "1"},
        {"font", "Microsoft YaHei/9"},
        {"locale", "C"},
        {"localeCodec", "UTF-8"},
        {"tr.err_open", "打开文件失败(%1)"},
        {"loadProject", "text:" + project.toStdString()},
        {"loadProject.loopLevel", "1"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(app.record(key), value) << key;
    // The id depends on the machine, so its form is checked instead of its value: 5 characters of
    // "text:" plus 64 digits make 69. A missing record becomes an empty string and fails both
    // checks.
    const std::string id = app.record("value.global_machineid").value_or("");
    EXPECT_EQ(id.rfind("text:", 0), 0u) << id;
    EXPECT_EQ(id.size(), 5u + 64u) << "a SHA-256 in hex: " << id;

    // The loop was running before the project arrived; the modules were
    // stopped at exit, after the loop.
    std::vector<std::string> order;
    // Keeps the four milestones in the order they were recorded. Comparing the whole list also
    // shows that each of them was recorded exactly once.
    for (const auto& [key, value] : app.records())
        if (key == "init.loopLevel" || key == "loop" || key == "loadProject" || key == "uninit")
            order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"init.loopLevel", "loop", "loadProject", "uninit"}));

    const QString log = app.logText();
    const QStringList steps = {
        "module host started",
        "machineid.cpp:",  // the machine id's debug line, among the global values
        "recorder: init",
        "\"arg[0]: " + app.appDir() + "/OrxAVEdit\"",  // the deferred project open
        "\"arg[1]: " + project + "\"",
        "recorder: loadProject",
        "module host stopped",  // at exit, after the loop
    };
    // Starting at -1 lets the first step match at position 0. A step that is missing gives -1,
    // which is never greater than `previous`, so it fails; `previous` then keeps its value and the
    // later steps are still compared with the last one found. Since indexOf searches from the
    // start, the order is that of first occurrences.
    int previous = -1;
    for (const QString& step : steps) {
        const int at = log.indexOf(step);
        EXPECT_GT(at, previous) << step.toStdString() << "\n" << log.toStdString();
        if (at >= 0) previous = at;
    }
}

struct CommandLineCase {
    const char* name;
    QStringList args;
    const char* command;                 // log line of a command run, or null for a normal start
    std::optional<std::string> project;  // what "loadProject" receives
};

// Uses WithParamInterface because StartupTest already derives from testing::Test; TestWithParam
// would bring in a second Test base.
class CommandLineTest : public StartupTest, public testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, DispatchesOnlyExactSingleCommands) {
    const CommandLineCase& c = GetParam();
    runExpecting(c.args, 0);
    const QString log = app.logText();
    // A command run ends here: no module was loaded, so there are no records for the checks below,
    // and `project` is not looked at.
    if (c.command) {
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.command))) << log.toStdString();
        EXPECT_FALSE(app.hasRecords()) << "a command run loads no module";
        return;
    }
    EXPECT_EQ(app.record("init.loopLevel"), "0") << "a normal start loads the modules";
    // Both texts have to be looked for, as "------ install" is not contained in "------
    // uninstall".
    EXPECT_FALSE(log.contains("------ install")) << log.toStdString();
    EXPECT_FALSE(log.contains("------ uninstall")) << log.toStdString();
    // Without a project the recorder gets no "loadProject" call, and its own timer ends the run
    // after 1000 ms, still with exit code 0. An empty optional therefore means that the call did
    // not happen.
    const std::optional<std::string> received = app.record("loadProject");
    if (c.project)
        EXPECT_EQ(received, "text:" + *c.project);
    else
        EXPECT_EQ(received, std::nullopt);
    // The deferred open logs the arguments whenever there is one.
    EXPECT_EQ(log.contains("\"arg[0]: "), !c.args.isEmpty()) << log.toStdString();
}

// An argument has to have at least five characters to be opened: "a.mp" is dropped and "a.mp4" is
// passed on. The limit counts characters, not bytes, since the four Chinese characters take 12
// bytes in UTF-8 and are dropped as well. A near miss of a command, such as "--install " with its
// blank, is treated as a project, and with two arguments the first one is taken.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    testing::Values(
        CommandLineCase{"Install", {"--install"}, "------ install: 安装后第一次运行", std::nullopt},
        CommandLineCase{
            "Uninstall", {"--uninstall"}, "------ uninstall: 卸载，清除配置", std::nullopt},
        // QApplication takes its own options out first: the count it leaves decides.
        CommandLineCase{"InstallAfterToolkitOption",
                        {"-style", "fusion", "--install"},
                        "------ install: 安装后第一次运行",
                        std::nullopt},
        CommandLineCase{"CaseMatters", {"--Install"}, nullptr, "--Install"},
        CommandLineCase{"LongerArgument", {"--installer"}, nullptr, "--installer"},
        CommandLineCase{"TrailingBlank", {"--install "}, nullptr, "--install "},
        CommandLineCase{"SecondOfTwo", {"movie.mp4", "--install"}, nullptr, "movie.mp4"},
        CommandLineCase{"UninstallWithMore", {"--uninstall", "x"}, nullptr, "--uninstall"},
        CommandLineCase{"FourCharacters", {"a.mp"}, nullptr, std::nullopt},
        CommandLineCase{"FiveCharacters", {"a.mp4"}, nullptr, "a.mp4"},
        CommandLineCase{"FourNonAscii", {"影片影片"}, nullptr, std::nullopt},
        CommandLineCase{"NoArgument", {}, nullptr, std::nullopt},
        // After "--" an argument that looks like an option is a file name.
        CommandLineCase{"FileAfterEndOfOptions", {"--", "--bogus.mp4"}, nullptr, "--bogus.mp4"},
        CommandLineCase{"Dash", {"-"}, nullptr, std::nullopt}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

// An option the program does not know is a mistake on the command line, not a
// movie to open: it says so with the usage and starts nothing.
class UnknownOptionTest : public StartupTest, public testing::WithParamInterface<QStringList> {};

TEST_P(UnknownOptionTest, IsAnErrorWithTheUsage) {
    // Exit code 2 is the one for a wrong command line; ForeignModuleTest expects 3 when the module
    // guard stops a start.
    const RunResult r = runExpecting(GetParam(), 2);
    // filter("-b") keeps the arguments that contain "-b", and value(0) takes the first of them:
    // {"movie.mp4", "--bogus"} gives "--bogus". A new row needs its unknown option to contain
    // "-b", and no earlier argument may contain it, or the expected message names the wrong text.
    EXPECT_TRUE(r.standardError.contains(
        QStringLiteral("OrxAVEdit: unknown option \"%1\"").arg(GetParam().filter("-b").value(0))))
        << r.standardError.toStdString();
    EXPECT_TRUE(r.standardError.contains(QStringLiteral("Usage: OrxAVEdit [movie]")))
        << r.standardError.toStdString();
    EXPECT_FALSE(app.hasRecords()) << "no module is loaded";
}

// The unknown option is reported wherever it stands, also behind a movie name. In the last row
// "-style fusion" belongs to Qt and is taken out first, so "--bogus" is the one to be named.
INSTANTIATE_TEST_SUITE_P(Arguments, UnknownOptionTest,
                         testing::Values(QStringList{"--bogus"}, QStringList{"-b"},
                                         QStringList{"movie.mp4", "--bogus"},
                                         QStringList{"-style", "fusion", "--bogus"}));

// The last module's name depends on the host's build; the host logs each
// listed module that the application directory does not have.
class ModuleListTest : public StartupTest, public testing::WithParamInterface<bool> {};

TEST_P(ModuleListTest, LastModuleFollowsTheHostBuild) {
    const bool debugBuild = GetParam();
    // The variable has to be set before the run, since the launched program takes its environment
    // at its start.
    if (debugBuild) app.setEnv("ORX_DEBUG_BUILD", "1");
    runExpecting({}, 0);
    const QString log = app.logText();
    // Expected in both builds. It shows that the host did go through its list, so the two checks
    // below cannot agree merely because nothing was logged.
    EXPECT_TRUE(log.contains("/Skinset.so not found")) << log.toStdString();
    // The two lines together demand exactly one of the names: with `debugBuild` true the name with
    // the "d" is logged and the other is not, and the reverse with false.
    EXPECT_EQ(log.contains("/Panelhub56d.so not found"), debugBuild) << log.toStdString();
    EXPECT_EQ(log.contains("/Panelhub56.so not found"), !debugBuild) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(HostBuild, ModuleListTest, testing::Bool());

struct TimerCase {
    const char* name;
    std::optional<std::string> stored;
    // The text the recorder writes for "fineTimer": "1" when the fine resolution is in force, "0"
    // when it is not.
    const char* fine;
};

class TimerSettingTest : public StartupTest, public testing::WithParamInterface<TimerCase> {};

TEST_P(TimerSettingTest, AsksForTheFineTimerOnlyForNonZeroNumbers) {
    const TimerCase& c = GetParam();
    if (c.stored) app.seedSettings({{"timer.resolution", *c.stored}});
    runExpecting({}, 0);
    EXPECT_EQ(app.record("fineTimer"), c.fine);
    // A stored text must come through the run unchanged, so " 7" keeps its blank and "abc" is not
    // corrected. For an absent key the start-up writes "0", which is what value_or supplies.
    EXPECT_EQ(app.setting("timer.resolution"), c.stored.value_or("0"));
}

INSTANTIATE_TEST_SUITE_P(Settings, TimerSettingTest,
                         testing::Values(TimerCase{"Absent", std::nullopt, "0"},
                                         TimerCase{"LeadingBlank", std::string(" 7"), "1"},
                                         TimerCase{"Word", std::string("abc"), "0"}),
                         [](const testing::TestParamInfo<TimerCase>& info) {
                             return info.param.name;
                         });

struct ConsoleCase {
    const char* name;
    const char* level;
    std::map<std::string, std::string> stored;
    bool consoleLines;
    // An empty optional demands that the key is absent after the run, which differs from a stored
    // empty text. Keys left out of the map are not checked.
    std::map<std::string, std::optional<std::string>> after;
};

class ConsoleSettingTest : public StartupTest, public testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleSettingTest, ConsoleKeysOnlyAtLevelNine) {
    const ConsoleCase& c = GetParam();
    // With nothing stored the seeding is skipped, so the run starts without settings from the
    // test.
    if (!c.stored.empty()) app.seedSettings(c.stored);
    app.setEnv("ORX_LOG_LEVEL", c.level);
    const RunResult r = runExpecting({"movie.mp4"}, 0);
    // The movie argument is there to produce a known log line. Finding that line on standard error
    // shows that the log is copied to the console; the run itself succeeds either way.
    EXPECT_EQ(r.standardError.contains("\"arg[1]: movie.mp4\""), c.consoleLines)
        << r.standardError.toStdString();
    for (const auto& [key, value] : c.after) EXPECT_EQ(app.setting(key), value) << key;
}

using Keys = std::map<std::string, std::optional<std::string>>;
const std::optional<std::string> kAbsent;

// At level 5 a stored "1" has no effect and no default is written. At level 9 an absent
// "log.console" gets "0", and the other two keys stay absent because they are consulted only once
// the console is on. The word "true" is no number, so it leaves the console off and those keys
// unwritten.
INSTANTIATE_TEST_SUITE_P(
    Settings, ConsoleSettingTest,
    testing::Values(ConsoleCase{"LevelFiveTouchesNothing",
                                "5",
                                {{"log.console", "1"}},
                                false,
                                Keys{{"log.console", "1"},
                                     {"log.console.trace", kAbsent},
                                     {"log.console.utf8", kAbsent}}},
                    ConsoleCase{"LevelFiveAbsent",
                                "5",
                                {},
                                false,
                                Keys{{"log.console", kAbsent}, {"log.console.trace", kAbsent}}},
                    ConsoleCase{"LevelNineAbsent",
                                "9",
                                {},
                                false,
                                Keys{{"log.console", "0"},
                                     {"log.console.trace", kAbsent},
                                     {"log.console.utf8", kAbsent}}},
                    ConsoleCase{"LevelNineOn",
                                "9",
                                {{"log.console", "1"}},
                                true,
                                Keys{{"log.console.trace", "1"}, {"log.console.utf8", "1"}}},
                    ConsoleCase{"LevelNineWordIsFalse",
                                "9",
                                {{"log.console", "true"}},
                                false,
                                Keys{{"log.console.trace", kAbsent}}}),
    [](const testing::TestParamInfo<ConsoleCase>& info) { return info.param.name; });

// Makes the link's parent folder, then the target as a folder, then the link. The target therefore
// always becomes a folder, so this is not usable for links to files or for dangling links.
bool makeLink(const QString& target, const QString& link) {
    return QDir().mkpath(QFileInfo(link).path()) && QDir().mkpath(target) &&
           QFile::link(target, link);
}

// Files in `dir` (under the harness root) that a wrong deletion would take.
bool fill(AppHarness& a, const QString& dir) {
    // Puts one file at the top and one in a subfolder, so that a partial deletion shows as well.
    // The mkpath has to come first because touch() cannot create folders; it also creates `dir`
    // itself.
    return QDir().mkpath(a.path(dir + "/sub")) && touch(a.path(dir + "/sub/t.jpg")) &&
           touch(a.path(dir + "/top.txt"));
}

// --uninstall: the folder that "thumbnail.cache.dir" names (a setting the user
// can edit, so any folder) goes only when the cache made it; what is left is
// logged with the reason, and the settings are cleared either way.
struct UninstallCase {
    const char* name;
    // Lays out the folders; gives the setting's value (none: the key is absent).
    std::function<std::optional<QString>(AppHarness& app)> arrange;
    QString named;                  // the folder the first log line names, under the root
    std::vector<const char*> gone;  // under the harness root
    std::vector<const char*> kept;
    // Looked up in the log as written, so it has to match the program's wording exactly.
    const char* leftBecause;  // null: nothing left
};

class UninstallTest : public StartupTest, public testing::WithParamInterface<UninstallCase> {};

TEST_P(UninstallTest, DeletesOnlyWhatTheCacheMadeAndClearsTheSettings) {
    const UninstallCase& c = GetParam();
    // Has to run before the settings are seeded, because its result is the value to store. It may
    // also change the environment of the coming run, as the "Documents" case does with HOME.
    const std::optional<QString> value = c.arrange(app);
    std::map<std::string, std::string> seeded = {{"language", "en-US.ini"}};
    // An empty optional leaves the key out, while an empty QString stores an empty text. These are
    // two separate cases, and both must lead to the default folder.
    if (value) seeded["thumbnail.cache.dir"] = value->toStdString();
    app.seedSettings(seeded);

    runExpecting({"--uninstall"}, 0);

    for (const char* path : c.gone) EXPECT_FALSE(QFileInfo::exists(app.path(path))) << path;
    // QFileInfo::exists follows links and is false for a dangling one. A link listed in `kept`,
    // such as "via" or "cache-link", therefore passes only if its target has survived too.
    for (const char* path : c.kept) EXPECT_TRUE(QFileInfo::exists(app.path(path))) << path;
    const QString log = app.logText();
    // The line names the folder as the setting gives it, without resolving links: "via/cache" is
    // expected although the files lie in "real/cache".
    EXPECT_TRUE(log.contains("\"--- uninstall,清除缓存目录：" + app.path(c.named) + "\""))
        << log.toStdString();
    if (c.leftBecause) {
        EXPECT_TRUE(log.contains("removeCacheDir: left")) << log.toStdString();
        EXPECT_TRUE(log.contains(c.leftBecause)) << log.toStdString();
    } else {
        EXPECT_FALSE(log.contains("removeCacheDir: left")) << log.toStdString();
    }
    // The settings are cleared after the cache folder has been handled, since the folder's name
    // comes from those settings. If the second line were missing, its index would be -1 and the
    // check would fail.
    EXPECT_GT(log.indexOf("------ uninstall: 卸载，清除配置"),
              log.indexOf("--- uninstall,清除缓存目录"));
    EXPECT_EQ(app.setting("thumbnail.cache.dir"), std::nullopt);
    EXPECT_EQ(app.setting("language"), std::nullopt);
    EXPECT_FALSE(app.hasRecords());
}

// Both the default cache and a cache of the user's own, made by the cache.
std::optional<QString> twoCaches(AppHarness& a, std::optional<QString> value) {
    // Both folders are made so that a case can show two things at once: the folder in force is
    // deleted, and the other one survives although it is a genuine cache too.
    for (const QString& dir : {QStringLiteral("tmp/.orxavedit"), QStringLiteral("thumbs 缩略图")}) {
        // If the layout fails, the setting points to a path other than the folder the case names,
        // so the failure does not pass unnoticed as a folder that is simply gone.
        if (!a.makeCacheDir(a.path(dir)) || !fill(a, dir)) return QStringLiteral("/nonexistent");
    }
    return value;
}

// The reason as the log states it, with the quotation marks. It is shared by the cases in which
// the folder exists but was not made by the cache.
constexpr const char* kNoMarker = "it carries no cache marker \"CACHEDIR.TAG\"";

// The cases vary how the folder is named and whether makeCacheDir() made it. Folders made by it
// are deleted whole, with the files that fill() added; folders made by fill() alone lack the
// marker and stay. The parent "tmp" is listed as kept to show that the deletion does not climb.
INSTANTIATE_TEST_SUITE_P(
    Cache, UninstallTest,
    testing::Values(
        UninstallCase{"DefaultWhenAbsent",
                      [](AppHarness& a) { return twoCaches(a, std::nullopt); },
                      "tmp/.orxavedit",
                      {"tmp/.orxavedit"},
                      {"thumbs 缩略图/sub/t.jpg", "tmp"},
                      nullptr},
        UninstallCase{"DefaultWhenEmpty",
                      [](AppHarness& a) { return twoCaches(a, QString()); },
                      "tmp/.orxavedit",
                      {"tmp/.orxavedit"},
                      {"thumbs 缩略图/sub/t.jpg", "tmp"},
                      nullptr},
        UninstallCase{"SetToTheCachesOwnFolder",
                      [](AppHarness& a) { return twoCaches(a, a.path("thumbs 缩略图")); },
                      "thumbs 缩略图",
                      {"thumbs 缩略图"},
                      {"tmp/.orxavedit/sub/t.jpg"},
                      nullptr},
        // A folder of that name that the cache did not make (no marker).
        UninstallCase{"DefaultFolderTheCacheDidNotMake",
                      [](AppHarness& a) -> std::optional<QString> {
                          fill(a, "tmp/.orxavedit");
                          return std::nullopt;
                      },
                      "tmp/.orxavedit",
                      {},
                      {"tmp/.orxavedit/sub/t.jpg", "tmp/.orxavedit/top.txt"},
                      kNoMarker},
        UninstallCase{"Documents",
                      [](AppHarness& a) -> std::optional<QString> {
                          // Moves the home folder under the harness root, so the case does not
                          // involve the real one. A folder inside it is merely left for want of a
                          // marker, whereas naming the home folder itself is refused outright, as
                          // RefusedCacheTest shows.
                          a.setEnv("HOME", a.path("home"));
                          fill(a, "home/Documents");
                          return a.path("home/Documents");
                      },
                      "home/Documents",
                      {},
                      {"home/Documents/sub/t.jpg", "home/Documents/top.txt"},
                      kNoMarker},
        // The program's temporary folder, shared with every other program.
        UninstallCase{"TemporaryFolder",
                      [](AppHarness& a) -> std::optional<QString> {
                          fill(a, "tmp/.X11-unix");
                          // A marked cache below the named folder does not make that folder a
                          // cache: "tmp" has no marker of its own, so even the genuine cache
                          // inside it stays.
                          a.makeCacheDir(a.path("tmp/.orxavedit"));
                          return a.path("tmp");
                      },
                      "tmp",
                      {},
                      {"tmp/.X11-unix/sub/t.jpg", "tmp/.X11-unix/top.txt", "tmp/.orxavedit"},
                      kNoMarker},
        UninstallCase{"MarkedCacheThroughALinkedParent",
                      [](AppHarness& a) -> std::optional<QString> {
                          // The link comes first because it also creates "real", which the next
                          // line needs. The setting then reaches the cache through "via": the
                          // folder behind it must go, while its neighbour "keep.txt" and the link
                          // itself stay.
                          makeLink(a.path("real"), a.path("via"));
                          touch(a.path("real/keep.txt"));
                          a.makeCacheDir(a.path("real/cache"));
                          fill(a, "real/cache");
                          return a.path("via/cache");
                      },
                      "via/cache",
                      {"real/cache"},
                      {"real/keep.txt", "via"},
                      nullptr},
        UninstallCase{"UnmarkedFolderThroughALinkedParent",
                      [](AppHarness& a) -> std::optional<QString> {
                          // The same path as in the case before, but filled without
                          // makeCacheDir(). It shows that the marker decides, not the way the path
                          // leads there.
                          makeLink(a.path("real"), a.path("via"));
                          fill(a, "real/cache");
                          return a.path("via/cache");
                      },
                      "via/cache",
                      {},
                      {"real/cache/sub/t.jpg", "real/cache/top.txt"},
                      kNoMarker},
        // A link the user made is not the cache's, even to a cache folder.
        UninstallCase{"LinkToACache",
                      [](AppHarness& a) -> std::optional<QString> {
                          a.makeCacheDir(a.path("real-cache"));
                          fill(a, "real-cache");
                          // Here the link is the last part of the path, not a parent as with
                          // "via/cache". That alone makes the difference: the marked cache behind
                          // it is left in place, and so is the link.
                          QFile::link(a.path("real-cache"), a.path("cache-link"));
                          return a.path("cache-link");
                      },
                      "cache-link",
                      {},
                      {"cache-link", "real-cache/sub/t.jpg"},
                      "it is a symbolic link, not a folder the cache made"},
        // Another program's cache tag is not this cache's marker.
        UninstallCase{"AnotherProgramsTaggedCache",
                      [](AppHarness& a) -> std::optional<QString> {
                          fill(a, "other-cache");
                          // The file has the marker's name and a signature line, yet the expected
                          // reason is still the missing marker. The name of the file alone does
                          // not prove that this cache made the folder.
                          touch(a.path("other-cache/CACHEDIR.TAG"),
                                "Signature: 8a477f597d28d172789f06886806bc55\n");
                          return a.path("other-cache");
                      },
                      "other-cache",
                      {},
                      {"other-cache/sub/t.jpg", "other-cache/CACHEDIR.TAG"},
                      kNoMarker}),
    [](const testing::TestParamInfo<UninstallCase>& info) { return info.param.name; });

// No cache folder is laid out and the key is absent, so there is nothing to delete. That must not
// count as an error or keep the settings from being cleared.
TEST_F(StartupTest, UninstallWithoutACacheDirectoryStillClearsTheSettings) {
    app.seedSettings({{"language", "en-US.ini"}});
    runExpecting({"--uninstall"}, 0);
    EXPECT_EQ(app.setting("language"), std::nullopt);
}

// --uninstall with a cache directory that must not be deleted: the setting is
// user-editable. Each case leaves canary files that a wrong deletion would take.
struct RefusedCache {
    const char* name;
    // Lays out the folders and canaries; gives the setting's value.
    std::function<QString(AppHarness& app)> arrange;
    // Files that have to exist after the run. The test creates those that `arrange` or the harness
    // did not supply.
    std::vector<const char*> canaries;  // under the harness root
};

class RefusedCacheTest : public StartupTest, public testing::WithParamInterface<RefusedCache> {};

TEST_P(RefusedCacheTest, LeavesEveryCanaryAndStillClearsTheSettings) {
    const RefusedCache& c = GetParam();
    // Runs before the canaries are made, so that a path leading through a link, or into a folder
    // the case lays out, finds it in place.
    const QString value = c.arrange(app);
    for (const char* canary : c.canaries) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(app.path(canary)).path())) << canary;
        // touch() would truncate a file that is already there, such as a module or language file
        // of the application, so existing canaries are used as they are.
        if (!QFileInfo::exists(app.path(canary))) {
            ASSERT_TRUE(touch(app.path(canary))) << canary;
        }
    }
    app.seedSettings({{"language", "en-US.ini"}, {"thumbnail.cache.dir", value.toStdString()}});

    runExpecting({"--uninstall"}, 0);

    for (const char* canary : c.canaries)
        EXPECT_TRUE(QFileInfo::exists(app.path(canary))) << canary;
    const QString log = app.logText();
    // "refused" is the answer to a path that is ruled out whatever the folder holds; UninstallTest
    // expects "left" for a folder that was examined and lacks the proof. Neither stops the
    // uninstall, which still ends with code 0 and cleared settings.
    EXPECT_TRUE(log.contains("removeCacheDir: refused")) << log.toStdString();
    EXPECT_TRUE(log.contains("------ uninstall: 卸载，清除配置")) << log.toStdString();
    EXPECT_EQ(app.setting("language"), std::nullopt);
}

// The canaries lie where a deletion would strike: for the relative value "victim" that is
// "cwd/victim" under the harness root. Cases with a link or ".." have canaries on both sides where
// the path could be understood in two ways.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedCacheTest,
    testing::Values(
        // Relative paths would be taken from the working directory.
        RefusedCache{"Relative",
                     [](AppHarness&) { return QStringLiteral("victim"); },
                     {"cwd/victim/canary"}},
        RefusedCache{"DotRelative",
                     [](AppHarness&) { return QStringLiteral("./victim"); },
                     {"cwd/victim/canary"}},
        // ".." after a link names the link target's parent, not the folder it seems to.
        RefusedCache{"ParentAfterALink",
                     [](AppHarness& a) {
                         // "cache/link" leads to "outside/inner", so the system resolves
                         // "cache/link/.." to "outside", while shortening the text alone would
                         // give "cache". Both folders hold a canary, so either reading would be
                         // noticed.
                         makeLink(a.path("outside/inner"), a.path("cache/link"));
                         return a.path("cache/link/..");
                     },
                     {"outside/canary", "outside/inner/canary", "cache/canary"}},
        RefusedCache{"ParentInsideThePath",
                     [](AppHarness& a) { return a.path("cache/../victim"); },
                     {"victim/canary", "cache/canary"}},
        RefusedCache{"Home",
                     [](AppHarness& a) {
                         a.setEnv("HOME", a.path("home"));
                         return a.path("home");
                     },
                     {"home/canary"}},
        RefusedCache{"LinkToHome",
                     [](AppHarness& a) {
                         a.setEnv("HOME", a.path("home"));
                         // The home folder has to be recognised behind the link as well; comparing
                         // the two paths as texts would not show that they are the same folder.
                         makeLink(a.path("home"), a.path("cache-link"));
                         return a.path("cache-link");
                     },
                     {"home/canary"}},
        RefusedCache{"ProgramFolder",
                     [](AppHarness& a) { return a.appDir(); },
                     {"app/modules/Trackdesk.so"}},
        RefusedCache{"ModulesFolder",
                     [](AppHarness& a) { return a.modulesDir(); },
                     {"app/modules/Trackdesk.so"}},
        RefusedCache{"LanguageFolder",
                     [](AppHarness& a) { return a.appDir() + "/language"; },
                     {"app/language/en-US.ini"}},
        RefusedCache{"ThroughALinkIntoTheProgramFolder",
                     [](AppHarness& a) {
                         // "modules-link/sub" is really "app/modules/sub". The text of the path
                         // does not lie below the program folder, so the refusal depends on
                         // resolving the link.
                         makeLink(a.modulesDir(), a.path("modules-link"));
                         return a.path("modules-link/sub");
                     },
                     {"app/modules/sub/canary", "app/modules/Trackdesk.so"}}),
    [](const testing::TestParamInfo<RefusedCache>& info) { return info.param.name; });

// The module folder: every registered module file (the recorder stands in
// for the first), one foreign entry, and things the guard must leave alone.
class ModuleFolderTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        const QString modules = app.modulesDir();
        for (const char* name : orxtest::kRegisteredModuleFiles) {
            const QString path = modules + "/" + name;
            // The recorder already stands under the first registered name, and touch() would
            // overwrite it with "x". The other names get such placeholders, which are no loadable
            // libraries.
            if (!QFileInfo::exists(path)) {
                ASSERT_TRUE(touch(path)) << name;
            }
        }
        ASSERT_TRUE(touch(modules + "/readme.txt"));
        // "extra/Nested.so" ends like a module but lies in a subfolder, and "readme.txt" lies
        // beside the modules without that ending. Neither may be deleted or stop a start.
        ASSERT_TRUE(QDir().mkpath(modules + "/extra"));
        ASSERT_TRUE(touch(modules + "/extra/Nested.so"));
        // The two outside entries are the targets of the links in ForeignModuleTest. Their
        // survival shows that removing a link does not reach through to what it names.
        ASSERT_TRUE(touch(app.path("outside.so")));
        ASSERT_TRUE(QDir().mkpath(app.path("outside-folder")));
        ASSERT_TRUE(touch(app.path("outside-folder/kept.so")));
    }
    // `replaced`: a registered name that the test has put a foreign entry under.
    void expectUntouched(const QString& replaced = {}) {
        const QString modules = app.modulesDir();
        for (const char* name : orxtest::kRegisteredModuleFiles) {
            // With the default argument no name is skipped, so all registered files are checked.
            if (replaced != name) {
                EXPECT_TRUE(QFileInfo::exists(modules + "/" + name)) << name;
            }
        }
        for (const char* name : {"readme.txt", "extra/Nested.so"})
            EXPECT_TRUE(QFileInfo::exists(modules + "/" + name)) << name;
        EXPECT_TRUE(QFileInfo::exists(app.path("outside.so")));
        EXPECT_TRUE(QFileInfo::exists(app.path("outside-folder/kept.so")));
    }
    // Whether the entry itself is there (a dangling link counts).
    bool present(const QString& name) {
        struct stat st {};
        // lstat looks at the entry itself. QFileInfo::exists follows links and would call a
        // dangling link absent even while it is there, so the install test would pass without any
        // deletion.
        return lstat((app.modulesDir() + "/" + name).toLocal8Bit().constData(), &st) == 0;
    }
};

// A foreign entry of each kind: a regular file, and anything that is not a
// regular file, even under one of the application's own names.
struct ForeignEntry {
    enum Kind { File, Link, Fifo };
    const char* name;
    const char* file;  // null: the last registered module file
    Kind kind;
    const char* linkTo;  // for a link: what it names, under the harness root
};

class ForeignModuleTest : public ModuleFolderTest,
                          public testing::WithParamInterface<ForeignEntry> {
protected:
    void SetUp() override {
        ModuleFolderTest::SetUp();
        const ForeignEntry& e = GetParam();
        const QString path = app.modulesDir() + "/" + file();
        // QFile::link and mkfifo both fail if the name is taken. For a name that is not registered
        // there is nothing to remove, and the result is ignored.
        QFile::remove(path);  // a registered module file gives way to the entry
        switch (e.kind) {
            case ForeignEntry::File:
                ASSERT_TRUE(touch(path));
                break;
            case ForeignEntry::Link:
                ASSERT_TRUE(QFile::link(app.path(e.linkTo), path));
                break;
            case ForeignEntry::Fifo:
                // Opening a FIFO for reading normally blocks until a writer appears. If the
                // program did that, the run could hang, and runExpecting() would report it as
                // still running at the deadline.
                ASSERT_EQ(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
                break;
        }
    }
    QString file() const {
        const char* name = GetParam().file;
        // std::end(...)[-1] is the last element of the list, so the case keeps working when
        // modules are added or renamed.
        return QString::fromUtf8(name ? name : std::end(orxtest::kRegisteredModuleFiles)[-1]);
    }
};

TEST_P(ForeignModuleTest, InstallRemovesTheEntryButNeverWhatItPointsTo) {
    runExpecting({"--install"}, 0);
    EXPECT_FALSE(present(file()));
    EXPECT_TRUE(app.logText().contains(QStringLiteral("foreign module file deleted: ") + file()))
        << app.logText().toStdString();
    // The entry's own name is passed because in the "LinkUnderAnApplicationName" case it is a
    // registered one, and its deletion is correct there. For the other cases the name matches no
    // registered file and nothing is skipped.
    expectUntouched(file());
}

TEST_P(ForeignModuleTest, NormalStartEndsWhileTheEntryIsThere) {
    // 600000 ms are ten minutes. With the default of 1000 ms the recorder could end the run itself
    // and hide a guard that does nothing.
    app.setEnv("ORX_TEST_QUIT_AFTER_MS", "600000");  // only the guard may end this run
    runExpecting({}, 3);
    EXPECT_TRUE(app.logText().contains(QStringLiteral("foreign module file, stopping: ") + file()))
        << app.logText().toStdString();
    EXPECT_TRUE(present(file()));
    // No name is excepted here: a normal start deletes nothing. A link under a registered name
    // passes too, since its target "outside.so" exists.
    expectUntouched();
}

// "no-such.so" is not created anywhere, which makes "Gone.so" a dangling link. A null `file` picks
// the last registered name, and there the kind of the entry is what makes it foreign.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ForeignModuleTest,
    testing::Values(
        ForeignEntry{"RegularFile", "Foreign.so", ForeignEntry::File, nullptr},
        ForeignEntry{"LinkToAFile", "Linked.so", ForeignEntry::Link, "outside.so"},
        ForeignEntry{"LinkUnderAnApplicationName", nullptr, ForeignEntry::Link, "outside.so"},
        ForeignEntry{"DanglingLink", "Gone.so", ForeignEntry::Link, "no-such.so"},
        ForeignEntry{"LinkToAFolder", "Folder.so", ForeignEntry::Link, "outside-folder"},
        ForeignEntry{"Fifo", "Pipe.so", ForeignEntry::Fifo, nullptr}),
    [](const testing::TestParamInfo<ForeignEntry>& info) { return info.param.name; });

TEST_F(ModuleFolderTest, NormalStartRunsWithOnlyHarmlessFiles) {
    runExpecting({}, 0);
    // The recorder's own timer ended the run, so the guard found nothing to stop for.
    EXPECT_EQ(app.record("quit"), "timer");
    expectUntouched();
}

TEST_F(StartupTest, ModuleListIsNotPlainTextInTheProgram) {
    const QByteArray program = orxtest::readAll(app.appDir() + "/OrxAVEdit");
    // An empty result, for example after a failed read, contains no name at all and would let the
    // loop below pass without having checked anything.
    ASSERT_FALSE(program.isEmpty());
    for (const char* name : orxtest::kRegisteredModuleFiles)
        EXPECT_FALSE(program.contains(name)) << name;
}

TEST_F(StartupTest, MachineIdStepDeletesTheWmicBatchFileInTheWorkingDirectory) {
    const QString batch = app.workDir() + "/TempWmicBatchFile.bat";
    // Asserted because the final check is for absence: if the file had never been made, the test
    // would pass without proving anything.
    ASSERT_TRUE(touch(batch));
    runExpecting({}, 0);
    EXPECT_FALSE(QFileInfo::exists(batch));
}

struct InfoRequestCase {
    const char* name;
    QStringList args;
    const char* answer;  // a line the standard output carries
};

class InfoRequestTest : public StartupTest, public testing::WithParamInterface<InfoRequestCase> {};

// Answered and done before anything starts: no module, no settings, no log.
TEST_P(InfoRequestTest, AnswersOnStandardOutputAndStartsNothing) {
    const InfoRequestCase& c = GetParam();
    // These tests seed no settings, so a log or settings file found afterwards could only come
    // from this run.
    const RunResult r = runExpecting(c.args, 0);
    EXPECT_TRUE(r.standardOutput.contains(QString::fromUtf8(c.answer)))
        << r.standardOutput.toStdString();
    EXPECT_TRUE(r.standardError.isEmpty()) << r.standardError.toStdString();
    EXPECT_FALSE(app.hasRecords()) << "no module is loaded";
    EXPECT_FALSE(QFileInfo::exists(app.path("log/OrxAVEdit.log")));
    EXPECT_FALSE(QFileInfo::exists(app.path("config/settings.ini")));
}

// The three help cases look for different parts of the text: the usage line, an environment
// variable and a command. In the last case the movie name after "--version" has no effect, since
// the first argument settles the answer.
INSTANTIATE_TEST_SUITE_P(
    Arguments, InfoRequestTest,
    testing::Values(InfoRequestCase{"Help", {"--help"}, "Usage: OrxAVEdit [movie]"},
                    InfoRequestCase{"ShortHelp", {"-h"}, "ORX_WAVEOUT_DEVICE"},
                    InfoRequestCase{"HelpNamesTheCommands", {"--help"}, "--uninstall"},
                    InfoRequestCase{"Version", {"--version"}, "OrxAVEdit 2.3.7.10 (2023.12.21)"},
                    InfoRequestCase{
                        "FirstArgumentOnly", {"--version", "movie.mp4"}, "OrxAVEdit 2.3.7.10"}),
    [](const testing::TestParamInfo<InfoRequestCase>& info) { return info.param.name; });

// Qt's debug output goes into the log (level 5, file "qt"), the terminal
// stays quiet, and the raw machine id (volume "@_@" processor) goes nowhere.
TEST_F(StartupTest, QtDebugOutputGoesToTheLogAndTheTerminalStaysQuiet) {
    // Without arguments no project is opened, and the recorder's timer ends the run.
    const RunResult r = runExpecting({}, 0);
    EXPECT_TRUE(r.standardError.isEmpty()) << r.standardError.toStdString();
    EXPECT_TRUE(r.standardOutput.isEmpty()) << r.standardOutput.toStdString();
    const QString log = app.logText();
    // The pattern asks for level 5, the file name "qt" with some line number, and after the marker
    // one unbroken piece of text up to the closing quotation mark.
    EXPECT_TRUE(
        log.contains(QRegularExpression(QStringLiteral("\\[5\\] mh qt:\\d+ \"@@@-=-@@@ \\S+\""))))
        << log.toStdString();
    // The separator "@_@" stands for the raw id as a whole: if it is nowhere in the log, the
    // joined volume and processor text was not written there.
    EXPECT_FALSE(log.contains(QStringLiteral("@_@"))) << log.toStdString();
}

}  // namespace
