// The settings file: exact round trips, privacy, merging writers, bad files.

#include "settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <thread>

#include "intern_pool.h"
#include "test_support.h"

namespace mh {
namespace {

// Checks the store through a real settings.ini in a temporary folder. Each open() makes another
// store on the same file, so a test can change keys through one store and read them through a
// fresh one to see what reached the disk. The parameterized fixtures build on this one to run many
// texts and many bad lines through the same steps. The last test lets several threads write
// through two stores at once and then looks for every key in a third.
class SettingsStoreTest : public ::testing::Test {
protected:
    std::string file() const { return dir_.path().toStdString() + "/settings.ini"; }
    std::unique_ptr<SettingsStore> open() { return std::make_unique<SettingsStore>(file(), pool_); }

    QTemporaryDir dir_;
    InternPool pool_;
};

struct RoundTrip {
    const char* key;
    const char* value;
};

class SettingsRoundTrip : public SettingsStoreTest,
                          public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SettingsRoundTrip, ValueSurvivesReopen) {
    const RoundTrip c = GetParam();
    // The temporary store ends with this statement and writes its waiting change as it goes, so
    // the next open() reads the value from disk without a save() here.
    open()->set(c.key, c.value);
    bool found = false;
    EXPECT_EQ(open()->get(c.key, &found), c.value);
    EXPECT_TRUE(found);
}

// Keys such as "a=b", ";comment-like" and "[section]" would be taken for syntax if written as they
// are. "\\x41" is a backslash followed by text and must not come back as "A". The last two cases
// hold bytes that aren't valid UTF-8 and have to return unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsRoundTrip,
    ::testing::Values(RoundTrip{"log.console.trace", "1"},
                      RoundTrip{"thumbnail.cache.dir", "/home/用户/视频 缓存/thumbs"},
                      RoundTrip{"a=b", "c=d"}, RoundTrip{"  spaced key ", "  padded value  "},
                      RoundTrip{";comment-like", "#also"}, RoundTrip{"[section]", "[x]"},
                      RoundTrip{"group/key", "line one\nline two\r\n"},
                      RoundTrip{"back\\slash", "C:\\path\\"}, RoundTrip{"tab\tkey", "\tt\t"},
                      RoundTrip{"empty", ""}, RoundTrip{"escape-like", "\\x41 stays \\x41"},
                      RoundTrip{"control", "\x01\x1b[31mred\x7f"},
                      RoundTrip{"latin-1 path", "/home/caf\xe9/\xff\xfe"},
                      RoundTrip{"cut \xe4\xbd", "overlong \xc0\xaf, surrogate \xed\xa0\x80"}));

TEST_F(SettingsStoreTest, MissingKeyIsReportedAsNotFound) {
    // Starts as true so that the check below proves get() wrote false.
    bool found = true;
    EXPECT_EQ(open()->get("nothing", &found), "");
    EXPECT_FALSE(found);
}

TEST_F(SettingsStoreTest, FileIsPrivateToTheUser) {
    open()->set("k", "v");
    struct stat st {};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStoreTest, ClearTakesEffectOnDiskAtSave) {
    auto store = open();
    store->set("a", "1");
    store->set("b", "2");
    ASSERT_TRUE(store->save());
    store->clear();
    bool found = true;
    store->get("a", &found);
    EXPECT_FALSE(found);
    open()->get("a", &found);
    EXPECT_TRUE(found) << "cleared keys stay on disk until save";

    EXPECT_TRUE(store->save());
    open()->get("a", &found);
    EXPECT_FALSE(found);
    open()->get("b", &found);
    EXPECT_FALSE(found);
}

TEST_F(SettingsStoreTest, InternGivesStableSharedCopies) {
    auto store = open();
    std::string text = "C:/some/path";
    const char* first = store->intern(text);
    // Overwriting the argument shows that the first pointer leads to a copy and not into the
    // caller's string.
    text.assign("overwritten");
    const char* second = store->intern("C:/some/path");
    EXPECT_STREQ(first, "C:/some/path");
    // This compares addresses, not text: equal texts have to share one copy.
    EXPECT_EQ(first, second);
    EXPECT_NE(store->intern("other"), first);
}

TEST_F(SettingsStoreTest, DebugReadsAsNonZeroNumber) {
    auto store = open();
    EXPECT_FALSE(store->isDebug());
    store->set("debug", "0");
    EXPECT_FALSE(store->isDebug());
    store->set("debug", "2");
    EXPECT_TRUE(store->isDebug());
}

// Lines that are not settings, between two good ones: the good keys are read,
// and at the next save the bad line leaves the file for settings.ini.rejected
// instead of coming back as a key.
struct BadLine {
    const char* name;
    // A std::string and not a C string, because some lines hold a NUL byte.
    std::string line;
};

class SettingsBadLine : public SettingsStoreTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(SettingsBadLine, IsKeptAsideAndNeverWrittenBackAsAKey) {
    const std::string bad = GetParam().line;
    test::writeText(file(), "[General]\ngood=1\n" + bad + "\nafter=2\n");
    test::Reports reports;
    auto store = open();
    store->setReporter(reports.sink());
    EXPECT_EQ(store->get("good", nullptr), "1");
    EXPECT_EQ(store->get("after", nullptr), "2");
    // One report for the one bad line, although the reporter was set after the store had been
    // opened.
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_TRUE(test::contains(reports.all()[0], "not settings")) << reports.all()[0];

    store->set("new", "3");
    ASSERT_TRUE(store->save());
    // Keys are written in sorted order, not in the order they were read or set, so "after" comes
    // before "good".
    EXPECT_EQ(test::readText(file()), "[General]\nafter=2\ngood=1\nnew=3\n");
    EXPECT_EQ(test::readText(file() + ".rejected"), bad + "\n");
    store->set("newer", "4");
    ASSERT_TRUE(store->save());
    EXPECT_EQ(test::readText(file() + ".rejected"), bad + "\n") << "kept aside once";
}

// Explicit lengths keep the bytes after a NUL: without the 5, "k=v\0w" would end as "k=v", a good
// setting. The Binary literal is split after \x7f because the E that follows is a hex digit and
// would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsBadLine,
    ::testing::Values(BadLine{"NoSeparator", "just some words"}, BadLine{"EmptyKey", "=value"},
                      BadLine{"OnlySeparators", "==="}, BadLine{"UnclosedSection", "[General"},
                      BadLine{"ControlByteInKey", "k\x01=v"},
                      BadLine{"NulInValue", std::string("k=v\0w", 5)},
                      BadLine{"CarriageReturnInside", "k=v\rw"}, BadLine{"Latin1", "caf\xe9=1"},
                      BadLine{"Binary", std::string("\x7f"
                                                    "ELF\0\x01\x02=\x90\x90",
                                                    10)}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return info.param.name; });

TEST_F(SettingsStoreTest, ByteOrderMarkAndWindowsLineEndsAreRead) {
    // The mark must not hide the section line, nor the carriage return end up in the value. The
    // next save writes neither, just plain line feeds.
    test::writeText(file(), "\xEF\xBB\xBF[General]\r\nlanguage=en-US.ini\r\n");
    auto store = open();
    EXPECT_EQ(store->get("language", nullptr), "en-US.ini");
    store->set("k", "v");
    ASSERT_TRUE(store->save());
    EXPECT_EQ(test::readText(file()), "[General]\nk=v\nlanguage=en-US.ini\n");
}

// Two stores on one file stand for two threads or two processes.
TEST_F(SettingsStoreTest, WritersOfDifferentKeysLoseNothing) {
    auto first = open();
    auto second = open();
    constexpr int kThreads = 4, kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Odd threads share one store and even threads the other, so two threads meet inside
            // each store while both stores compete for the file.
            SettingsStore& store = t % 2 ? *first : *second;
            for (int i = 0; i < kKeys; ++i)
                store.set(("t" + std::to_string(t) + ".k" + std::to_string(i)).c_str(), "v");
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(first->save());
    // Each store was given 50 of the 100 keys, so this save has to merge with what the first one
    // wrote instead of replacing it.
    EXPECT_TRUE(second->save());

    auto reopened = open();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kKeys; ++i) {
            bool found = false;
            reopened->get(("t" + std::to_string(t) + ".k" + std::to_string(i)).c_str(), &found);
            EXPECT_TRUE(found) << "t" << t << ".k" << i;
        }
}

}  // namespace
}  // namespace mh
