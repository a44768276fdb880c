// The settings file: exact round trips, privacy, merging writers, bad files.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <thread>

#include "intern_pool.h"
#include "settings_store.h"
#include "test_support.h"

extern char** environ;

namespace mh {
namespace {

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

class SettingsRoundTrip : public SettingsStoreTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SettingsRoundTrip, ValueSurvivesReopen) {
    const RoundTrip c = GetParam();
    open()->set(c.key, c.value);
    bool found = false;
    EXPECT_EQ(open()->get(c.key, &found), c.value);
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsRoundTrip,
    ::testing::Values(RoundTrip{"log.console.trace", "1"},
                      RoundTrip{"thumbnail.cache.dir", "/home/用户/视频 缓存/thumbs"},
                      RoundTrip{"a=b", "c=d"}, RoundTrip{"  spaced key ", "  padded value  "},
                      RoundTrip{";comment-like", "#also"}, RoundTrip{"[section]", "[x]"},
                      RoundTrip{"group/key", "line one\nline two\r\n"},
                      RoundTrip{"back\\slash", "C:\\path\\"}, RoundTrip{"tab\tkey", "\tt\t"},
                      RoundTrip{"empty", ""}));

TEST_F(SettingsStoreTest, MissingKeyIsReportedAsNotFound) {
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
    text.assign("overwritten");
    const char* second = store->intern("C:/some/path");
    EXPECT_STREQ(first, "C:/some/path");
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

TEST_F(SettingsStoreTest, CorruptFileKeepsReadableKeysAndReportsTheRest) {
    const char raw[] = "\x7f\x45LF\0\x01garbage\n[General\nkey=value\n===\n";
    test::writeText(file(), std::string(raw, sizeof raw - 1));
    auto store = open();
    std::vector<std::string> reports;
    store->setReporter([&](int, const std::string& m) { reports.push_back(m); });
    EXPECT_EQ(store->get("key", nullptr), "value");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(test::contains(reports[0], "unreadable lines"));
}

TEST_F(SettingsStoreTest, UnreadableFileStartsEmptyAndReportsWriteFailure) {
    ASSERT_EQ(mkdir(file().c_str(), 0700), 0);  // a folder where the file belongs
    auto store = open();
    std::vector<std::string> reports;
    store->setReporter([&](int, const std::string& m) { reports.push_back(m); });
    store->set("k", "v");
    EXPECT_EQ(store->get("k", nullptr), "v") << "the value stays in memory";
    EXPECT_FALSE(store->save());
    EXPECT_GE(reports.size(), 2u);
}

// Two stores on one file stand for two threads or two processes.
TEST_F(SettingsStoreTest, WritersOfDifferentKeysLoseNothing) {
    auto first = open();
    auto second = open();
    constexpr int kThreads = 4, kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            SettingsStore& store = t % 2 ? *first : *second;
            for (int i = 0; i < kKeys; ++i)
                store.set(("t" + std::to_string(t) + ".k" + std::to_string(i)).c_str(), "v");
        });
    }
    for (auto& t : threads) t.join();

    auto reopened = open();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kKeys; ++i) {
            bool found = false;
            reopened->get(("t" + std::to_string(t) + ".k" + std::to_string(i)).c_str(), &found);
            EXPECT_TRUE(found) << "t" << t << ".k" << i;
        }
}

pid_t spawnWriter(const std::string& file, const std::string& prefix, int count) {
    const std::string countText = std::to_string(count);
    std::vector<char*> argv{const_cast<char*>(MH_SETTINGS_WRITER), const_cast<char*>(file.c_str()),
                            const_cast<char*>(prefix.c_str()), const_cast<char*>(countText.c_str()),
                            nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, MH_SETTINGS_WRITER, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

TEST_F(SettingsStoreTest, TwoProcessesWritingLoseNothing) {
    constexpr int kKeys = 40;
    const pid_t a = spawnWriter(file(), "a", kKeys);
    const pid_t b = spawnWriter(file(), "b", kKeys);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int status = 0;
    ASSERT_EQ(waitpid(a, &status, 0), a);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(waitpid(b, &status, 0), b);
    EXPECT_EQ(status, 0);

    auto store = open();
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = std::string(prefix) + "." + std::to_string(i);
            EXPECT_EQ(store->get(key.c_str(), nullptr), std::to_string(i)) << key;
        }
}

}  // namespace
}  // namespace mh
