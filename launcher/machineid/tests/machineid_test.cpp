// The machine id from given hardware texts, with a running module host: the
// raw id's form (seen only through its transform), the log lines, and the stop when
// the machine offers nothing.

#include "orx/machineid.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "mh/interface.h"

namespace {

// Runs a real module host on a temporary folder. The derived fixtures form suites of their own, so
// the application, folder and host are built and torn down once for each suite, while the tests
// within a suite share one growing log.
class MachineIdTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps referring to argc and argv, so they must outlive this function.
        static int argc = 1;
        static char name[] = "machineid-test";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
        folders_ = new QTemporaryDir;
        // The folders and the log level are put into the environment before the host starts, so
        // that the test's settings and log stay in the temporary folder.
        setenv("ORX_CONFIG_DIR", (folders_->path() + "/config").toLocal8Bit().constData(), 1);
        setenv("ORX_LOG_DIR", (folders_->path() + "/log").toLocal8Bit().constData(), 1);
        setenv("ORX_LOG_LEVEL", "5", 1);
        mh::InitModhost(argc, argv);
    }
    static void TearDownTestSuite() {
        // The host goes first, while the folder holding its log and the application still exist.
        mh::UninitModhost();
        delete folders_;
        delete app_;
    }

    void SetUp() override {
        host_ = mh::GetInterface();
        ASSERT_NE(host_, nullptr);
        // Settings outlast a single test, so a "debug" value set by an earlier one is dropped
        // here.
        host_->settings->clear();
    }

    // Flushes before reading so that lines still buffered are in the file. A log that cannot be
    // opened reads as empty.
    static QString logText() {
        mh::GetInterface()->logger->flush();
        QFile f(folders_->path() + "/log/" + QCoreApplication::applicationName() + ".log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    mh::Interface* host_ = nullptr;
    static inline QCoreApplication* app_ = nullptr;
    static inline QTemporaryDir* folders_ = nullptr;
};

struct RawIdCase {
    const char* name;
    const char* processor;
    const char* volume;
    // The separator stays even when one text is empty, so a missing volume and a missing processor
    // give different raw ids.
    const char* raw;
};

class RawIdTest : public MachineIdTest, public testing::WithParamInterface<RawIdCase> {};

TEST_P(RawIdTest, IsVolumeSeparatorProcessorAndOnlyItsTransformLeaves) {
    const RawIdCase& c = GetParam();
    host_->settings->set("debug", "1");
    // The log holds earlier tests' lines too. Its length now, in characters and not bytes, marks
    // where this test's part begins.
    const int logStart = logText().size();
    const std::string id = orx::machineIdFrom(c.processor, c.volume);
    // The expected raw text goes through the same host transform, which checks its exact form
    // without knowing what the transform does.
    EXPECT_EQ(id, host_->strings->transform(c.raw));
    EXPECT_EQ(id.find(c.raw), std::string::npos) << "the raw id must not leave";

    // Below the trace level the log holds no raw id, even in debug mode.
    const QString log = logText().mid(logStart);
    // The suite logs at level 5 and the raw lines have level 9, so setting "debug" alone must not
    // bring them out.
    EXPECT_FALSE(log.contains(QString::fromLatin1(c.raw))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    HardwareTexts, RawIdTest,
    testing::Values(RawIdCase{"Both", "BFEBFBFF000306C3", "1234ABCD",
                              "1234ABCD@_@BFEBFBFF000306C3"},
                    RawIdCase{"NoVolume", "BFEBFBFF000306C3", "", "@_@BFEBFBFF000306C3"},
                    RawIdCase{"NoProcessor", "", "1234ABCD", "1234ABCD@_@"}),
    [](const testing::TestParamInfo<RawIdCase>& info) { return info.param.name; });

// The lines that carry the raw id ("mid=" in debug mode, "@@@---@@@") are
// trace lines of the log and nothing else; the encoded line is always there.
struct TraceCase {
    const char* name;
    int level;
    bool debug;
    // Needs both debug mode and level 9.
    bool midLine;
    // Needs level 9 only, whatever the debug setting.
    bool rawLine;
};

class RawIdLinesTest : public MachineIdTest, public testing::WithParamInterface<TraceCase> {};

TEST_P(RawIdLinesTest, AreTraceLinesOfTheLogOnly) {
    const TraceCase& c = GetParam();
    host_->settings->set("debug", c.debug ? "1" : "0");
    host_->logger->setLevel(c.level);
    const int logStart = logText().size();
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    orx::machineIdFrom("BFEBFBFF000306C3", "1234ABCD");
    const std::string terminal =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    const QString log = logText().mid(logStart);
    // Restored before the checks, since the host and its level are shared with the cases that
    // follow.
    host_->logger->setLevel(5);

    // The separator is the mark of a raw id. The labels "@@@---@@@" and "@@@-=-@@@" do not contain
    // it, so they cannot match by accident.
    EXPECT_EQ(terminal.find("@_@"), std::string::npos) << terminal;
    const QRegularExpression midLine(
        R"(\[9\] mh machineid\.cpp:\d+ "mid=1234ABCD@_@BFEBFBFF000306C3")");
    const QRegularExpression rawLine(
        R"(\[9\] mh machineid\.cpp:\d+ "@@@---@@@ 1234ABCD@_@BFEBFBFF000306C3")");
    EXPECT_EQ(log.contains(midLine), c.midLine) << log.toStdString();
    EXPECT_EQ(log.contains(rawLine), c.rawLine) << log.toStdString();
    // Counting the separator also catches a raw id in a line of some other form: 2 are expected
    // for TraceInDebug, 1 for Trace and 0 for DetailsInDebug.
    EXPECT_EQ(log.count("@_@"), int(c.midLine) + int(c.rawLine)) << log.toStdString();
    // The raw id has 8 + 3 + 16 = 27 characters and is encoded as two digits each, which makes 54.
    // The six word characters are the label.
    EXPECT_TRUE(
        log.contains(QRegularExpression("\\[4\\] mh machineid.cpp:\\d+ \"\\w{6}: [0-9A-F]{54}\"")))
        << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(LevelsAndDebug, RawIdLinesTest,
                         testing::Values(TraceCase{"DetailsInDebug", 5, true, false, false},
                                         TraceCase{"TraceInDebug", 9, true, true, true},
                                         TraceCase{"Trace", 9, false, false, true}),
                         [](const testing::TestParamInfo<TraceCase>& info) {
                             return info.param.name;
                         });

TEST_F(MachineIdTest, NoHardwareTextEndsTheProcessWithCodeZero) {
    const int logStart = logText().size();
    // The exit happens in a child process, so this one lives on. The child's message can be read
    // below because machineIdFrom flushes the log file before it exits.
    EXPECT_EXIT(orx::machineIdFrom("", ""), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(logText().mid(logStart).contains("[1] mh machineid.cpp:"))
        << logText().toStdString();
    EXPECT_TRUE(logText().mid(logStart).contains("\"无法获取硬件信息，中断\""));
}

}  // namespace
