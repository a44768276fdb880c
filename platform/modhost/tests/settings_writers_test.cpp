// Writers in other processes sharing one settings file: several at once, one
// stopped while it holds the lock (as a debugger or a suspended laptop stops
// it), one killed between writing its new file and renaming it.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <future>
#include <thread>

#include "intern_pool.h"
#include "settings_store.h"
#include "test_support.h"

extern char** environ;

namespace mh {
namespace {

using namespace std::chrono_literals;

constexpr auto kChildDeadline = 60s;

// A modhost_settings_writer child; killed and reaped if a test leaves it running.
class Writer {
public:
    // Writes <count> keys "<prefix>.<i>"; stops itself inside the write of key
    // <stopAt> (none when negative).
    Writer(const std::string& file, const std::string& prefix, int count, int stopAt = -1) {
        std::vector<std::string> args{MH_SETTINGS_WRITER, file, prefix, std::to_string(count)};
        if (stopAt >= 0) args.push_back(std::to_string(stopAt));
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, MH_SETTINGS_WRITER, nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
    }
    ~Writer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // True once the writer has stopped itself; false when it ended instead or
    // did neither by the deadline.
    bool waitUntilStopped() {
        const int status = waitForChange(WUNTRACED);
        return status >= 0 && WIFSTOPPED(status);
    }
    void resume() { ::kill(pid_, SIGCONT); }
    void kill() { ::kill(pid_, SIGKILL); }
    // The exit code; -1 when a signal ended the writer or it ran past the deadline.
    int waitForExit() {
        const int status = waitForChange(0);
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int waitForChange(int flags) {
        if (pid_ <= 0) return -1;
        const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, flags | WNOHANG);
            if (r == pid_) {
                if (!WIFSTOPPED(status)) pid_ = -1;  // reaped
                return status;
            }
            if (r < 0) return -1;
            std::this_thread::sleep_for(2ms);
        }
        return -1;
    }

    pid_t pid_ = -1;
};

class SettingsWritersTest : public ::testing::Test {
protected:
    std::string folder() const { return dir_.path().toStdString(); }
    std::string file() const { return folder() + "/settings.ini"; }

    // Whether a fresh store sees "<prefix>.<i>" = "<i>" for every i in [from, to).
    ::testing::AssertionResult haveKeys(const std::string& prefix, int from, int to) {
        InternPool pool;
        SettingsStore store(file(), pool);
        for (int i = from; i < to; ++i) {
            const std::string key = prefix + "." + std::to_string(i);
            bool found = false;
            const std::string value = store.get(key.c_str(), &found);
            if (!found || value != std::to_string(i))
                return ::testing::AssertionFailure()
                       << key << " is " << (found ? value : "missing");
        }
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir dir_;
    InternPool pool_;
};

TEST_F(SettingsWritersTest, TwoProcessesWritingLoseNothing) {
    constexpr int kKeys = 40;
    Writer a(file(), "a", kKeys);
    Writer b(file(), "b", kKeys);
    EXPECT_EQ(a.waitForExit(), 0);
    EXPECT_EQ(b.waitForExit(), 0);
    EXPECT_TRUE(haveKeys("a", 0, kKeys));
    EXPECT_TRUE(haveKeys("b", 0, kKeys));
}

// A writer stopped with the lock held and its new file complete. The other
// writer either gives up after its bound (its keys stay in memory for the next
// save) or is still waiting when the stopped one goes on.
enum class StallEnd {
    ResumedAfterTheOtherGaveUp,
    KilledAfterTheOtherGaveUp,
    ResumedWhileTheOtherWaits
};

class SettingsStall : public SettingsWritersTest, public ::testing::WithParamInterface<StallEnd> {};

TEST_P(SettingsStall, EveryKeyThatWasSavedIsThereAtTheEnd) {
    constexpr int kKeys = 6, kStopAt = 3;
    Writer stalled(file(), "c", kKeys, kStopAt);
    ASSERT_TRUE(stalled.waitUntilStopped());

    if (GetParam() == StallEnd::ResumedWhileTheOtherWaits) {
        SettingsStore store(file(), pool_, 60s);
        // The caller never waits for another process's lock: set returns at
        // once (on a thread, so that a set that blocks fails the test instead
        // of hanging it) and the value is there to read.
        auto set = std::async(std::launch::async, [&] { store.set("p.0", "0"); });
        EXPECT_EQ(set.wait_for(kChildDeadline / 2), std::future_status::ready);
        EXPECT_EQ(store.get("p.0", nullptr), "0");
        EXPECT_FALSE(haveKeys("p", 0, 1)) << "nothing is written without the lock";
        stalled.resume();
        set.wait();
        EXPECT_EQ(stalled.waitForExit(), 0);
        EXPECT_TRUE(test::waitFor([&] { return bool(haveKeys("p", 0, 1)); }, kChildDeadline))
            << "written once the lock was free, without another save";
        EXPECT_TRUE(haveKeys("c", 0, kKeys));
        return;
    }

    SettingsStore store(file(), pool_, 100ms);
    test::Reports reports;
    store.setReporter(reports.sink());
    store.set("p.0", "0");
    store.set("p.1", "1");
    EXPECT_FALSE(store.save());
    EXPECT_EQ(store.get("p.1", nullptr), "1") << "kept in memory";
    ASSERT_FALSE(reports.all().empty());
    EXPECT_TRUE(test::contains(reports.all().back(), "stayed locked")) << reports.joined();
    EXPECT_FALSE(haveKeys("p", 0, 1)) << "nothing is written without the lock";

    if (GetParam() == StallEnd::ResumedAfterTheOtherGaveUp) {
        stalled.resume();
        EXPECT_EQ(stalled.waitForExit(), 0);
    } else {
        stalled.kill();
        EXPECT_EQ(stalled.waitForExit(), -1);
    }
    EXPECT_TRUE(store.save());
    EXPECT_TRUE(haveKeys("p", 0, 2));
    EXPECT_TRUE(
        haveKeys("c", 0, GetParam() == StallEnd::ResumedAfterTheOtherGaveUp ? kKeys : kStopAt));
    EXPECT_EQ(test::entries(folder()), std::vector<std::string>{"settings.ini"});
}

INSTANTIATE_TEST_SUITE_P(Ends, SettingsStall,
                         ::testing::Values(StallEnd::ResumedAfterTheOtherGaveUp,
                                           StallEnd::KilledAfterTheOtherGaveUp,
                                           StallEnd::ResumedWhileTheOtherWaits),
                         [](const ::testing::TestParamInfo<StallEnd>& info) {
                             switch (info.param) {
                                 case StallEnd::ResumedAfterTheOtherGaveUp:
                                     return "ResumedAfterTheOtherGaveUp";
                                 case StallEnd::KilledAfterTheOtherGaveUp:
                                     return "KilledAfterTheOtherGaveUp";
                                 case StallEnd::ResumedWhileTheOtherWaits:
                                     break;
                             }
                             return "ResumedWhileTheOtherWaits";
                         });

// Writers killed between creating their new file and renaming it; the next
// save removes what they left. Through a link, the files lie beside the target.
struct KillCase {
    const char* name;
    int kills;
    bool linked;
};

class SettingsKilledWriters : public SettingsWritersTest,
                              public ::testing::WithParamInterface<KillCase> {};

TEST_P(SettingsKilledWriters, NextSaveLeavesNoStrayFile) {
    const KillCase c = GetParam();
    const std::string targetFolder = c.linked ? folder() + "/dots" : folder();
    if (c.linked) {
        ASSERT_EQ(mkdir(targetFolder.c_str(), 0700), 0);
        ASSERT_EQ(symlink("dots/settings.ini", file().c_str()), 0);
    }
    for (int i = 0; i < c.kills; ++i) {
        Writer writer(file(), "k" + std::to_string(i), 2, 1);
        ASSERT_TRUE(writer.waitUntilStopped());
        writer.kill();
        EXPECT_EQ(writer.waitForExit(), -1);
    }
    // Each writer removed the file of the one killed before it; the last one's is left.
    EXPECT_EQ(test::entries(targetFolder).size(), 2u) << "the last kill left its new file";

    SettingsStore store(file(), pool_);
    store.set("after", "1");
    EXPECT_TRUE(store.save());
    EXPECT_EQ(test::entries(targetFolder), std::vector<std::string>{"settings.ini"});
    for (int i = 0; i < c.kills; ++i) EXPECT_TRUE(haveKeys("k" + std::to_string(i), 0, 1));
    EXPECT_EQ(store.get("after", nullptr), "1");
    struct stat st {};
    ASSERT_EQ(lstat(file().c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.linked);
}

INSTANTIATE_TEST_SUITE_P(Kills, SettingsKilledWriters,
                         ::testing::Values(KillCase{"Once", 1, false},
                                           KillCase{"Repeatedly", 5, false},
                                           KillCase{"ThroughALink", 2, true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace mh
