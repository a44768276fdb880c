// The host's life cycle: slots, module loading, the configured level, threads.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <thread>

#include "mh/modhost.h"
#include "test_support.h"

// Starts and stops the host within one process and checks what a client sees through mh_iface, the
// slot declared here. A global environment points the settings and the log at one temporary
// folder, which all tests share, so a setting saved by one host run can be read by the next. Tests
// on the HostTest fixture run between its start and stop; the life-cycle and level tests make
// these calls themselves, since the change between runs is what they check.
MH_DECLARE_SLOT();

namespace mh {
namespace {

// One private configuration and log folder for the whole program; the host
// is process-wide.
class HostEnvironment : public ::testing::Environment {
public:
    // Runs before the first test, so the first host start already sees the private folders. The
    // level variable is removed because a value from the calling shell would win over the setting
    // that the level tests store.
    void SetUp() override {
        setenv("ORX_CONFIG_DIR", configDir().c_str(), 1);
        setenv("ORX_LOG_DIR", (base() + "/log").c_str(), 1);
        unsetenv("ORX_LOG_LEVEL");
    }
    static std::string base() {
        // Created on the first call and deleted with the other statics at exit, so each call names
        // the same folder.
        static QTemporaryDir dir;
        return dir.path().toStdString();
    }
    static std::string configDir() { return base() + "/config/orx"; }
    static std::string logText() { return test::readText(test::logFileIn(base() + "/log")); }
};

// Registered during static initialisation, before the tests run; googletest owns the object and
// deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new HostEnvironment);

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { InitModhost(0, nullptr); }
    void TearDown() override { UninitModhost(); }
};

// Needs a stopped host at the start, so a test that runs earlier must have stopped its own.
TEST(HostLifeCycle, SlotsFollowTheHost) {
    // This file's slot registered during static initialisation.
    EXPECT_EQ(mh_iface, nullptr);
    EXPECT_EQ(GetInterface(), nullptr);
    InitModhost(0, nullptr);
    ASSERT_NE(mh_iface, nullptr);
    EXPECT_EQ(mh_iface, GetInterface());
    InitModhost(0, nullptr);  // a second start changes nothing
    EXPECT_EQ(mh_iface, GetInterface());

    // A library loaded later gets its slot at once.
    void* late = dlopen(MH_LATE_SLOT_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(late, nullptr) << dlerror();
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so its accessor is looked up
    // by name through the handle.
    auto lateSlot = reinterpret_cast<Interface* (*)()>(dlsym(late, "mh_test_late_slot"));
    ASSERT_NE(lateSlot, nullptr);
    EXPECT_EQ(lateSlot(), mh_iface);

    UninitModhost();
    UninitModhost();
    // The late library is still loaded and registered only once, so its slot has to be emptied
    // here and filled again by the next start.
    EXPECT_EQ(mh_iface, nullptr);
    EXPECT_EQ(lateSlot(), nullptr);

    InitModhost(0, nullptr);
    EXPECT_NE(mh_iface, nullptr);
    EXPECT_EQ(lateSlot(), mh_iface);
    UninitModhost();
}

TEST_F(HostTest, EveryServiceIsThere) {
    ASSERT_NE(mh_iface, nullptr);
    // The cast to a plain pointer lets services of different types share one list.
    for (const void* service :
         {static_cast<const void*>(mh_iface->appInfo), static_cast<const void*>(mh_iface->logger),
          static_cast<const void*>(mh_iface->settings), static_cast<const void*>(mh_iface->tracer),
          static_cast<const void*>(mh_iface->commands), static_cast<const void*>(mh_iface->system),
          static_cast<const void*>(mh_iface->strings)})
        EXPECT_NE(service, nullptr);
    // The command line starts with the program's path as it was launched, and 18 is the length of
    // "/modhost_host_test". The comparison therefore holds only when the test is started by its
    // full path.
    EXPECT_EQ(mh_iface->system->applicationDir() + "/modhost_host_test",
              test::readText("/proc/self/cmdline")
                  .substr(0, mh_iface->system->applicationDir().size() + 18));
}

TEST_F(HostTest, SettingsFolderAndFileArePrivate) {
    mh_iface->settings->set("k", "v");
    // save() waits for the write, so the file exists when stat looks for it.
    ASSERT_TRUE(mh_iface->settings->save());
    struct stat st {};
    ASSERT_EQ(stat(HostEnvironment::configDir().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((HostEnvironment::configDir() + "/settings.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HostTest, AppInfoKeepsCopies) {
    std::string text = "2.3.7.10";
    mh_iface->appInfo->setVersion(text.c_str());
    // Both sources are changed after they were handed over, so the old texts can come back only
    // from copies.
    text = "changed";
    mh::Value value("zh-CN");
    mh_iface->appInfo->setValue("language", value, 0);
    value.fast_set("en-US");
    EXPECT_EQ(mh_iface->appInfo->version(), "2.3.7.10");
    EXPECT_EQ(mh_iface->appInfo->value("language").text(), "zh-CN");
    EXPECT_TRUE(mh_iface->appInfo->value("absent").isNone());
}

struct LevelCase {
    const char* env;      // nullptr: unset
    const char* setting;  // nullptr: absent
    int expected;
};

class ConfiguredLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ConfiguredLevel, EnvironmentThenSettingThenDefault) {
    const LevelCase c = GetParam();
    InitModhost(0, nullptr);
    // Cases without a setting rely on this to drop the log.level that an earlier case stored.
    mh_iface->settings->clear();
    if (c.setting) mh_iface->settings->set("log.level", c.setting);
    mh_iface->settings->save();
    UninitModhost();

    // Set only for the second start, which must weigh it against the setting saved by the first
    // run.
    if (c.env) setenv("ORX_LOG_LEVEL", c.env, 1);
    InitModhost(0, nullptr);
    EXPECT_EQ(mh_iface->logger->level(), c.expected);
    UninitModhost();
    unsetenv("ORX_LOG_LEVEL");
}

// The variable wins when it is a number (9 over 5), an unreadable one falls back to the setting
// ("junk" and 4 give 4), and with neither usable the level is 2.
INSTANTIATE_TEST_SUITE_P(Sources, ConfiguredLevel,
                         ::testing::Values(LevelCase{nullptr, nullptr, 2},
                                           LevelCase{nullptr, "5", 5}, LevelCase{"9", "5", 9},
                                           LevelCase{"junk", "4", 4}, LevelCase{nullptr, "junk", 2},
                                           LevelCase{"1", nullptr, 1}));

struct DebugCase {
    const char* env;
    bool expected;
};

class DebugBuild : public HostTest, public ::testing::WithParamInterface<DebugCase> {};

TEST_P(DebugBuild, FollowsTheEnvironmentOnly) {
    // The host already runs since SetUp, so isDebugBuild() has to look at the variable when called
    // and not keep a value from the start.
    if (GetParam().env) setenv("ORX_DEBUG_BUILD", GetParam().env, 1);
    EXPECT_EQ(mh_iface->isDebugBuild(), GetParam().expected);
    unsetenv("ORX_DEBUG_BUILD");
}

INSTANTIATE_TEST_SUITE_P(Env, DebugBuild,
                         ::testing::Values(DebugCase{nullptr, false}, DebugCase{"0", false},
                                           DebugCase{"1", true}));

TEST_F(HostTest, LoadsGoodModulesAndSkipsBrokenOnes) {
    mh_iface->logger->setLevel(4);
    const char* names[] = {"MhTestGood.dll", "MhTestMissing.dll", "MhTestBroken.dll",
                           "MhTestRefusing.dll", "../modules/MhTestGood.dll"};
    // The result counts the modules that started. Of the five names only the first does; the
    // others fail as a missing file, a library without entry point, a module that returns 1, and a
    // name that holds a path.
    EXPECT_EQ(LoadModules(names, 5, true), 1);

    EXPECT_TRUE(mh_iface->appInfo->value("good.slotFilled").toBool());
    const ValueList echo = mh_iface->commands->invoke("good.echo", Value("/媒体/clip.mp4"));
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(echo[0].text(), "/媒体/clip.mp4");

    const std::string log = HostEnvironment::logText();
    EXPECT_TRUE(test::contains(log, "good module started"));
    EXPECT_TRUE(test::contains(log, "[2] mh modules.cpp"));
    EXPECT_TRUE(test::contains(log, "MhTestMissing.so not found"));
    EXPECT_TRUE(test::contains(log, "MhTestBroken.so has no entry point"));
    EXPECT_TRUE(test::contains(log, "undefined symbol: mh_module_init")) << "dlerror text";
    EXPECT_TRUE(test::contains(log, "MhTestRefusing.so refused to start (1)"));
    EXPECT_TRUE(test::contains(log, "module name \"../modules/MhTestGood.dll\" refused"));

    const char* again[] = {"MhTestGood.dll"};
    // The count is of new starts, so a module that is already running adds nothing.
    EXPECT_EQ(LoadModules(again, 1, true), 0) << "a module starts once";

    // Unloading runs the module's uninit while the host still serves it.
    UninitModhost();
    InitModhost(0, nullptr);
    // The restarted host reads this from the file, so a change made during uninit must still have
    // been saved.
    EXPECT_EQ(mh_iface->settings->get("good.uninit", nullptr), "1");
}

TEST_F(HostTest, OptionalMissingModuleIsOnlyADetail) {
    // At the default level 2 the level 4 line about the module would not be written at all.
    mh_iface->logger->setLevel(4);
    const char* names[] = {"MhTestOptional.dll"};
    EXPECT_EQ(LoadModules(names, 1, false), 0);
    EXPECT_TRUE(test::contains(HostEnvironment::logText(), "] mh modules.cpp"));
    // This loop also passes when no line names the module, so the check before it at least makes
    // sure that modules.cpp has logged something.
    for (const std::string& line : test::lines(HostEnvironment::logText())) {
        if (test::contains(line, "MhTestOptional")) {
            EXPECT_TRUE(test::contains(line, "[4]")) << line;
        }
    }
}

TEST_F(HostTest, ServicesServeSeveralThreadsAtOnce) {
    constexpr int kThreads = 4, kRounds = 30;
    mh_iface->commands->add("count", [](const Value& v) { return ValueList{v}; });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop changes t while the threads
        // run.
        threads.emplace_back([t] {
            for (int i = 0; i < kRounds; ++i) {
                const std::string key = "thread" + std::to_string(t) + "." + std::to_string(i);
                mh_iface->settings->set(key.c_str(), "1");
                mh_iface->settings->get(key.c_str(), nullptr);
                mh_iface->appInfo->setValue(key.c_str(), Value(i), 0);
                mh_iface->strings->transform(key);
                mh_iface->commands->invoke("count", Value(i));
                const uint64_t token = MH_TRACE_ENTER("round", __LINE__);
                MH_LOG(2, "%s", key.c_str());
                MH_TRACE_LEAVE(__LINE__, token);
            }
        });
    }
    for (auto& t : threads) t.join();
    // 4 threads with 30 rounds make 120 different keys. No thread overwrites another's, so a key
    // that is absent or holds a wrong number was lost or mixed up between threads.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kRounds; ++i) {
            const std::string key = "thread" + std::to_string(t) + "." + std::to_string(i);
            bool found = false;
            mh_iface->settings->get(key.c_str(), &found);
            EXPECT_TRUE(found) << key;
            EXPECT_EQ(mh_iface->appInfo->value(key.c_str()).toInt(), i);
        }
}

}  // namespace
}  // namespace mh
