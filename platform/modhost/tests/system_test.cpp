// Guarded tree deletion, the strings service and values.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <functional>

#include "intern_pool.h"
#include "logger.h"
#include "paths.h"
#include "remove_tree.h"
#include "strings_service.h"
#include "system_service.h"
#include "test_support.h"

namespace mh {
namespace {

// lstat looks at the name itself and does not follow a link, so a dangling link still counts as
// existing. That lets the tests tell "the link is gone" from "its target is gone".
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// Makes one level only, so callers create parents first, and a folder that already exists is a
// failure. A failed ASSERT returns from this helper alone; the calling test is marked failed but
// runs on.
void makeDir(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path; }

// Works on the text alone: "/users/me" gives "/users", while "/root" gives "" and not "/". The
// guard must refuse the empty path too, so both forms suit the checks below.
std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The root, the program folder and the real home folder are never handed to
// a real deletion here: the guard's decision is checked on its own.
class GuardDecision : public ::testing::TestWithParam<std::string> {};

// Each parameter is only put to the decision function, so paths such as "/" can be listed without
// anything being deleted.
TEST_P(GuardDecision, RefusesProtectedFoldersTheirAncestorsAndOddForms) {
    std::string path = GetParam();
    const std::string app = paths::applicationDir();
    // The parameters are fixed text, while the program folder is known only at run time, so a
    // prefix stands in for it. rfind(..., 0) == 0 is a "starts with" test: "APP/modules" becomes
    // the program folder plus "/modules", and "UP/" becomes its parent plus "/".
    if (path.rfind("APP", 0) == 0) path = app + path.substr(3);
    if (path.rfind("UP", 0) == 0) path = parentOf(app) + path.substr(2);
    // refusal answers with a reason; an empty text would mean that the path may be deleted.
    EXPECT_FALSE(SystemTools::refusal(path).empty()) << path;
}

// Beyond the plain folders, the list holds spellings that end at the same place ("/tmp/.." is the
// root), a program subfolder that need not exist, relative paths and the empty one. "/tmp/x/../y"
// would end at the harmless "/tmp/y", yet is refused for containing "..".
INSTANTIATE_TEST_SUITE_P(Paths, GuardDecision,
                         ::testing::Values("/", "//", "/tmp/..", "/.", "APP", "APP/", "APP/.", "UP",
                                           "UP/", "APP/modules", "APP/language",
                                           "APP/modules/cache", "APP/no-such-folder", "", "cache",
                                           "./cache", "../..", "/tmp/x/../y", "/tmp/x/.."));

// The home folder is guarded as the password database gives it even when
// $HOME names another folder.
TEST(GuardDecisionHome, PasswordDatabaseHomeIsGuardedWhateverHomeSays) {
    const std::string home = paths::passwordHomeDir();
    if (home.empty()) GTEST_SKIP() << "this user has no home in the password database";
    const char* oldHome = std::getenv("HOME");
    // Copied before setenv below, which may invalidate the pointer that getenv returned.
    const std::string saved = oldHome ? oldHome : "";
    QTemporaryDir elsewhere;
    // From here $HOME and the password database disagree, so a guard that asked only one of them
    // would fail one of the checks that follow.
    setenv("HOME", elsewhere.path().toUtf8().constData(), 1);
    EXPECT_FALSE(SystemTools::refusal(home).empty()) << home;
    EXPECT_FALSE(SystemTools::refusal(home + "/").empty()) << home;
    // A home of "/" has no parent to check.
    if (home != "/") {
        EXPECT_FALSE(SystemTools::refusal(parentOf(home)).empty()) << home;
    }
    EXPECT_FALSE(SystemTools::refusal(elsewhere.path().toStdString()).empty()) << "$HOME too";
    setenv("HOME", saved.c_str(), 1);
}

// Gives each test a throwaway tree with a pretend home inside it, and points $HOME there, so that
// the home guard can be tried with real deletions without touching the user's own files.
class RemoveDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.path().toStdString();
        // Two levels below the root, so that the home has ancestors inside the tree ("/users" and
        // the root itself) that must be refused as well.
        home_ = root_ + "/users/me";
        makeDir(root_ + "/users");
        makeDir(home_);
        test::writeText(home_ + "/keep.txt", "precious");
        const char* oldHome = std::getenv("HOME");
        savedHome_ = oldHome ? oldHome : "";
        // Set before any test body runs, so the guard takes home_ for the home folder in each
        // removeDir or makeCacheDir call.
        setenv("HOME", home_.c_str(), 1);
        std::string problem;
        logger_ = std::make_unique<SpdLogger>(root_ + "/log", 4, &problem);
        system_ = std::make_unique<SystemTools>(*logger_);
    }
    // Runs even when an ASSERT ended the test body early, so the pretend home does not leak into
    // later tests of this process.
    void TearDown() override { setenv("HOME", savedHome_.c_str(), 1); }
    std::string logText() const { return test::readText(test::logFileIn(root_ + "/log")); }

    // Declared first and so destroyed last: the tools go before the logger they were given, and
    // the folder is removed once both are gone.
    QTemporaryDir dir_;
    std::string root_, home_, savedHome_;
    std::unique_ptr<SpdLogger> logger_;
    std::unique_ptr<SystemTools> system_;
};

TEST_F(RemoveDirTest, RefusesHomeInEveryFormAndLogs) {
    // The same home with a trailing slash, a "/." and a "..", then its two ancestors. Deleting an
    // ancestor would take the home along.
    for (const std::string& path :
         {home_, home_ + "/", home_ + "/.", root_ + "/users", root_ + "/users/me/../me", root_}) {
        EXPECT_FALSE(system_->removeDir(path.c_str())) << path;
        // Checked after each path, since a false result alone would not show that the files were
        // left in place.
        EXPECT_TRUE(exists(home_ + "/keep.txt")) << path;
    }
    EXPECT_TRUE(test::contains(logText(), "refused"));
}

TEST_F(RemoveDirTest, DeletesTreeButNotWhatItsLinksPointTo) {
    const std::string outside = root_ + "/outside";
    makeDir(outside);
    test::writeText(outside + "/target.txt", "keep");
    const std::string cache = root_ + "/cache";
    makeDir(cache);
    makeDir(cache + "/deep");
    makeDir(cache + "/deep/deeper");
    test::writeText(cache + "/deep/deeper/f.bin", "x");
    // Three kinds of link: to a folder, to a file and to nothing. Each must be unlinked as a name;
    // following the first would delete target.txt, and the last has no target to follow.
    ASSERT_EQ(symlink(outside.c_str(), (cache + "/deep/link").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/target.txt").c_str(), (cache + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent", (cache + "/dangling").c_str()), 0);

    EXPECT_TRUE(system_->removeDir(cache.c_str()));
    EXPECT_FALSE(exists(cache));
    EXPECT_EQ(test::readText(outside + "/target.txt"), "keep");
}

// The path itself is a link here, not an entry inside the tree: the link goes and the folder
// behind it keeps its file. removeCacheDir differs and leaves such a link alone.
TEST_F(RemoveDirTest, LinkGivenAsThePathIsRemovedAsALink) {
    const std::string target = root_ + "/real";
    makeDir(target);
    test::writeText(target + "/f", "keep");
    const std::string link = root_ + "/alias";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_TRUE(system_->removeDir(link.c_str()));
    EXPECT_FALSE(exists(link));
    EXPECT_EQ(test::readText(target + "/f"), "keep");
}

// False covers each case where no folder was deleted: a missing name, a missing parent, an empty
// or null path, and a plain file, which stays.
TEST_F(RemoveDirTest, MissingPathAndPlainFileAreNotDeleted) {
    EXPECT_FALSE(system_->removeDir((root_ + "/none").c_str()));
    EXPECT_FALSE(system_->removeDir((root_ + "/none/deeper").c_str()));
    EXPECT_FALSE(system_->removeDir(""));
    EXPECT_FALSE(system_->removeDir(nullptr));
    test::writeText(root_ + "/file", "x");
    EXPECT_FALSE(system_->removeDir((root_ + "/file").c_str()));
    EXPECT_TRUE(exists(root_ + "/file"));
}

TEST_F(RemoveDirTest, UnicodePathIsDeleted) {
    // The name mixes multi-byte UTF-8 characters with a space, so the path must reach the file
    // system byte for byte.
    const std::string dir = root_ + "/缩略图 缓存";
    makeDir(dir);
    test::writeText(dir + "/a", "x");
    EXPECT_TRUE(system_->removeDir(dir.c_str()));
    EXPECT_FALSE(exists(dir));
}

// Cache folders: made with their marker, deleted only while they carry it.
using CacheDirTest = RemoveDirTest;

TEST_F(CacheDirTest, MadeFolderGoesWithAllItHoldsButNotWhatItsLinksPointTo) {
    const std::string outside = root_ + "/outside";
    makeDir(outside);
    test::writeText(outside + "/target.txt", "keep");
    // None of the parents exist yet; makeCacheDir has to create the whole chain.
    const std::string cache = root_ + "/parents/not/there/cache";
    ASSERT_TRUE(system_->makeCacheDir(cache.c_str()));
    EXPECT_TRUE(exists(cache + "/CACHEDIR.TAG"));
    EXPECT_TRUE(system_->makeCacheDir(cache.c_str())) << "a marked folder is taken again";
    makeDir(cache + "/thumbs");
    test::writeText(cache + "/thumbs/a.jpg", "x");
    ASSERT_EQ(symlink(outside.c_str(), (cache + "/thumbs/link").c_str()), 0);

    EXPECT_TRUE(system_->removeCacheDir(cache.c_str()));
    EXPECT_FALSE(exists(cache));
    // Removal ends at the cache folder itself: the parents stay, although makeCacheDir created
    // them.
    EXPECT_TRUE(exists(root_ + "/parents/not/there"));
    EXPECT_EQ(test::readText(outside + "/target.txt"), "keep");
}

TEST_F(CacheDirTest, AnEmptyFolderIsTakenAFolderWithFilesIsNot) {
    const std::string empty = root_ + "/empty";
    makeDir(empty);
    EXPECT_TRUE(system_->makeCacheDir(empty.c_str()));
    EXPECT_TRUE(exists(empty + "/CACHEDIR.TAG"));

    // Lies inside the home, which the guard does not refuse as such: the log below gives the
    // lacking marker as the reason. The marker rule is what keeps the letter here.
    const std::string documents = home_ + "/Documents";
    makeDir(documents);
    test::writeText(documents + "/letter.txt", "mine");
    EXPECT_FALSE(system_->makeCacheDir(documents.c_str()));
    EXPECT_FALSE(exists(documents + "/CACHEDIR.TAG")) << "never marked: uninstall would take it";
    EXPECT_FALSE(system_->removeCacheDir(documents.c_str()));
    EXPECT_EQ(test::readText(documents + "/letter.txt"), "mine");
    EXPECT_TRUE(test::contains(logText(), "makeCacheDir: left \"" + documents + "\""));
    EXPECT_TRUE(test::contains(
        logText(), "removeCacheDir: left \"" + documents + "\": it carries no cache marker"));
}

// Folders whose marker is not this cache's own: each keeps its file.
struct FalseMarker {
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    // Puts something named CACHEDIR.TAG into the folder.
    std::function<void(const std::string& dir, const std::string& root)> arrange;
};

class FalseMarkerTest : public RemoveDirTest, public ::testing::WithParamInterface<FalseMarker> {};

TEST_P(FalseMarkerTest, FolderIsLeft) {
    // A properly marked cache beside the folder under test; the LinkToARealMarker case points its
    // link at this marker.
    const std::string real = root_ + "/real";
    ASSERT_TRUE(system_->makeCacheDir(real.c_str()));
    const std::string dir = root_ + "/folder";
    makeDir(dir);
    test::writeText(dir + "/file", "keep");
    // The folder already holds its file, so the cases differ only in what is named CACHEDIR.TAG.
    GetParam().arrange(dir, root_);
    EXPECT_FALSE(system_->removeCacheDir(dir.c_str()));
    EXPECT_EQ(test::readText(dir + "/file"), "keep");
    EXPECT_TRUE(test::contains(logText(), "it carries no cache marker"));
}

INSTANTIATE_TEST_SUITE_P(
    Markers, FalseMarkerTest,
    ::testing::Values(FalseMarker{"None", [](const std::string&, const std::string&) {}},
                      FalseMarker{"AnotherProgramsTag",
                                  [](const std::string& dir, const std::string&) {
                                      // A regular file with the right name and a signature line is
                                      // still not enough; the content has to be that of this
                                      // cache's own marker.
                                      test::writeText(
                                          dir + "/CACHEDIR.TAG",
                                          "Signature: 8a477f597d28d172789f06886806bc55\n");
                                  }},
                      FalseMarker{"LinkToARealMarker",
                                  [](const std::string& dir, const std::string& root) {
                                      // Following the link would find a valid marker and condemn
                                      // the folder, so the entry itself has to be examined.
                                      ASSERT_EQ(symlink((root + "/real/CACHEDIR.TAG").c_str(),
                                                        (dir + "/CACHEDIR.TAG").c_str()),
                                                0);
                                  }},
                      // A FIFO would block a plain read of the marker forever.
                      FalseMarker{"Fifo",
                                  [](const std::string& dir, const std::string&) {
                                      ASSERT_EQ(mkfifo((dir + "/CACHEDIR.TAG").c_str(), 0600), 0);
                                  }},
                      FalseMarker{"Folder",
                                  [](const std::string& dir, const std::string&) {
                                      makeDir(dir + "/CACHEDIR.TAG");
                                  }}),
    [](const ::testing::TestParamInfo<FalseMarker>& info) { return info.param.name; });

TEST_F(CacheDirTest, ThroughALinkedParentTheFolderIsJudgedTheSame) {
    const std::string real = root_ + "/real";
    makeDir(real);
    // The link is a parent in the path, not its last part: "via/cache" is the folder "real/cache".
    // Such a path is accepted, and the marker alone decides between "cache" and "mine".
    ASSERT_EQ(symlink(real.c_str(), (root_ + "/via").c_str()), 0);
    ASSERT_TRUE(system_->makeCacheDir((root_ + "/via/cache").c_str()));
    test::writeText(real + "/cache/a.jpg", "x");
    makeDir(real + "/mine");
    test::writeText(real + "/mine/f", "keep");

    EXPECT_FALSE(system_->removeCacheDir((root_ + "/via/mine").c_str()));
    EXPECT_EQ(test::readText(real + "/mine/f"), "keep");
    EXPECT_TRUE(system_->removeCacheDir((root_ + "/via/cache").c_str()));
    EXPECT_FALSE(exists(real + "/cache"));
    EXPECT_TRUE(exists(root_ + "/via"));
}

TEST_F(CacheDirTest, ALinkAtThePathIsLeftAndNotTakenAsACache) {
    const std::string cache = root_ + "/cache";
    ASSERT_TRUE(system_->makeCacheDir(cache.c_str()));
    const std::string link = root_ + "/alias";
    ASSERT_EQ(symlink(cache.c_str(), link.c_str()), 0);
    // Refused although the link leads to a folder with a valid marker. Only the last part of the
    // path matters here; a link further up is allowed.
    EXPECT_FALSE(system_->makeCacheDir(link.c_str()));
    EXPECT_FALSE(system_->removeCacheDir(link.c_str()));
    EXPECT_TRUE(exists(link));
    EXPECT_TRUE(exists(cache + "/CACHEDIR.TAG"));
    EXPECT_TRUE(test::contains(logText(), "it is a symbolic link, not a folder the cache made"));
}

TEST_F(CacheDirTest, GuardsMissingPathsAndFiles) {
    // The home is turned down whether it is to be marked or removed, and a relative path is not
    // accepted for marking either.
    EXPECT_FALSE(system_->makeCacheDir(home_.c_str()));
    EXPECT_FALSE(system_->removeCacheDir(home_.c_str()));
    EXPECT_FALSE(system_->makeCacheDir("relative"));
    EXPECT_FALSE(system_->removeCacheDir(nullptr));
    EXPECT_FALSE(system_->removeCacheDir((root_ + "/none").c_str()));
    EXPECT_FALSE(system_->removeCacheDir((root_ + "/none/deeper").c_str()));
    test::writeText(root_ + "/file", "x");
    EXPECT_FALSE(system_->removeCacheDir((root_ + "/file").c_str()));
    EXPECT_TRUE(exists(root_ + "/file"));
    EXPECT_TRUE(exists(home_ + "/keep.txt"));
    EXPECT_TRUE(test::contains(logText(), "removeCacheDir: refused"));
}

// The shared temporary folder is never this cache's, whatever it holds.
TEST_F(CacheDirTest, TheSystemTemporaryFolderIsLeft) {
    // Removal is asked for first, so nothing the makeCacheDir call does could influence its
    // answer.
    EXPECT_FALSE(system_->removeCacheDir("/tmp"));
    EXPECT_FALSE(system_->makeCacheDir("/tmp"));
    EXPECT_TRUE(exists("/tmp"));
}

// Only the record is checked: it starts as false, and a request for true succeeds and can be read
// back.
TEST_F(RemoveDirTest, TimerRequestIsRecorded) {
    EXPECT_FALSE(system_->timerResolutionFine());
    EXPECT_TRUE(system_->setTimerResolution(true));
    EXPECT_TRUE(system_->timerResolutionFine());
}

struct Encoding {
    std::string text;
    // One character for each value of a half byte, so 16 are needed; null and shorter alphabets
    // are among the cases.
    const char* alphabet;
    std::string expected;
};

class StringsEncode : public ::testing::TestWithParam<Encoding> {};

TEST_P(StringsEncode, WritesEachByteAsTwoAlphabetCharacters) {
    QTemporaryDir dir;
    SpdLogger logger(dir.path().toStdString(), 2, nullptr);
    InternPool pool;
    StringTools strings(logger, pool);
    EXPECT_EQ(strings.encode(GetParam().text, GetParam().alphabet, 0), GetParam().expected);
}

// The high half of a byte comes first: 0x1E gives '1' and 'E'. With the reversed letters, "A" is
// 0x41, so index 4 gives 'V' and index 1 gives 'Y'. The explicit length 3 keeps the leading zero
// byte in the text. "x" is 0x78, whose halves 7 and 8 would both fit ten characters, so it is the
// alphabet's length that makes the result empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringsEncode,
    ::testing::Values(Encoding{"", "0123456789ABCDEF", ""},
                      Encoding{std::string("\x00\xff\x1e", 3), "0123456789ABCDEF", "00FF1E"},
                      Encoding{"AB", "ZYXWVUTSRQPONMLK", "VYVX"}, Encoding{"x", "0123456789", ""},
                      Encoding{"x", nullptr, ""}));

TEST(StringsTransform, GivesSha256HexAsSharedHostText) {
    QTemporaryDir dir;
    SpdLogger logger(dir.path().toStdString(), 2, nullptr);
    InternPool pool;
    StringTools strings(logger, pool);
    EXPECT_STREQ(strings.transform(""),
                 "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const char* abc = strings.transform(std::string("abc"));
    EXPECT_STREQ(abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Compares the pointers, not the characters: equal input must give the very same shared text,
    // whether it came as a std::string or as a literal.
    EXPECT_EQ(strings.transform("abc"), abc);
}

TEST(ValueTest, ConvertsBetweenKinds) {
    EXPECT_TRUE(Value().isNone());
    EXPECT_EQ(Value(42).toText(), "42");
    // True is written as "1", while the text "true" is also understood when read as a bool.
    EXPECT_EQ(Value(true).toText(), "1");
    EXPECT_EQ(Value("17").toInt(), 17);
    // Text that is no number reads as 0 instead of failing.
    EXPECT_EQ(Value("abc").toInt(), 0);
    EXPECT_TRUE(Value("true").toBool());
    EXPECT_FALSE(Value("0").toBool());
    // The cast selects the text constructor; a null pointer then reads as empty text.
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).text(), "");
    Value v(5);
    // Replaces the number and its kind together, so the value equals one made from the text
    // directly.
    v.fast_set("text");
    EXPECT_EQ(v.kind(), Value::Kind::Text);
    EXPECT_EQ(v, Value("text"));
}

}  // namespace
}  // namespace mh
