// The host files its folders and log under the program's name: the name the
// program gives Qt, else the executable's file name.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>

#include "logger.h"
#include "paths.h"

namespace mh {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct NameCase {
    const char* label;
    const char* applicationName;
    const char* expected;  // nullptr: the executable's name
};

class ProgramNameTest : public testing::TestWithParam<NameCase> {
protected:
    void TearDown() override { QCoreApplication::setApplicationName(QString()); }
};

TEST_P(ProgramNameTest, NamesTheFoldersAndTheLogFile) {
    const NameCase& c = GetParam();
    QCoreApplication::setApplicationName(QString::fromUtf8(c.applicationName));
    const std::string expected = c.expected ? c.expected : "modhost_system_test";
    EXPECT_EQ(paths::programName(), expected);

    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    ScopedEnv noConfigOverride("ORX_CONFIG_DIR", nullptr);
    ScopedEnv noLogOverride("ORX_LOG_DIR", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", (root + "/config").c_str());
    ScopedEnv state("XDG_STATE_HOME", (root + "/state").c_str());
    EXPECT_EQ(paths::configDir(), root + "/config/" + expected);
    EXPECT_EQ(paths::logDir(), root + "/state/" + expected);

    std::string problem;
    SpdLogger logger(paths::logDir(), 2, &problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(logger.filePath(), root + "/state/" + expected + "/" + expected + ".log");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProgramNameTest,
    testing::Values(NameCase{"Published", "Reelcut", "Reelcut"}, NameCase{"Unset", "", nullptr},
                    // Never a path: a name that would leave the folder is ignored.
                    NameCase{"WithSlash", "../Reelcut", nullptr},
                    NameCase{"DotDot", "..", nullptr}),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.label; });

TEST(ProgramNameOverride, EnvironmentFoldersWinOverTheName) {
    QCoreApplication::setApplicationName(QStringLiteral("Reelcut"));
    ScopedEnv config("ORX_CONFIG_DIR", "/tmp/orx-config");
    ScopedEnv log("ORX_LOG_DIR", "/tmp/orx-log");
    EXPECT_EQ(paths::configDir(), "/tmp/orx-config");
    EXPECT_EQ(paths::logDir(), "/tmp/orx-log");
    QCoreApplication::setApplicationName(QString());
}

}  // namespace
}  // namespace mh
