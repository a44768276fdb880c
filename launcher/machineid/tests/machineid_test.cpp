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

class MachineIdTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "machineid-test";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
        folders_ = new QTemporaryDir;
        setenv("ORX_CONFIG_DIR", (folders_->path() + "/config").toLocal8Bit().constData(), 1);
        setenv("ORX_LOG_DIR", (folders_->path() + "/log").toLocal8Bit().constData(), 1);
        setenv("ORX_LOG_LEVEL", "5", 1);
        mh::InitModhost(argc, argv);
    }
    static void TearDownTestSuite() {
        mh::UninitModhost();
        delete folders_;
        delete app_;
    }

    void SetUp() override {
        host_ = mh::GetInterface();
        ASSERT_NE(host_, nullptr);
        host_->settings->clear();
    }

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
    const char* raw;
};

class RawIdTest : public MachineIdTest, public testing::WithParamInterface<RawIdCase> {};

TEST_P(RawIdTest, IsVolumeSeparatorProcessorAndOnlyItsTransformLeaves) {
    const RawIdCase& c = GetParam();
    host_->settings->set("debug", "1");
    const int logStart = logText().size();
    const std::string id = orx::machineIdFrom(c.processor, c.volume);
    EXPECT_EQ(id, host_->strings->transform(c.raw));
    EXPECT_EQ(id.find(c.raw), std::string::npos) << "the raw id must not leave";

    const QString log = logText().mid(logStart);
    EXPECT_FALSE(log.contains(QString::fromLatin1(c.raw))) << log.toStdString();
    // Even the debug line shows the transformed id only.
    const QString midLine = QStringLiteral("\"mid=%1\"").arg(QString::fromStdString(id));
    const int at = log.indexOf(midLine);
    ASSERT_GE(at, 0) << log.toStdString();
    const QString line = log.mid(log.lastIndexOf('\n', at) + 1, at - log.lastIndexOf('\n', at) - 1);
    EXPECT_TRUE(line.contains("[4] mh machineid.cpp:")) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    HardwareTexts, RawIdTest,
    testing::Values(RawIdCase{"Both", "BFEBFBFF000306C3", "1234ABCD",
                              "1234ABCD@_@BFEBFBFF000306C3"},
                    RawIdCase{"NoVolume", "BFEBFBFF000306C3", "", "@_@BFEBFBFF000306C3"},
                    RawIdCase{"NoProcessor", "", "1234ABCD", "1234ABCD@_@"}),
    [](const testing::TestParamInfo<RawIdCase>& info) { return info.param.name; });

TEST_F(MachineIdTest, RawIdIsLoggedOnlyInDebugButTheEncodedLineAlways) {
    const int logStart = logText().size();
    orx::machineIdFrom("BFEBFBFF000306C3", "1234ABCD");
    const QString log = logText().mid(logStart);
    EXPECT_FALSE(log.contains("mid=")) << log.toStdString();
    EXPECT_FALSE(log.contains("1234ABCD@_@")) << log.toStdString();
    EXPECT_TRUE(
        log.contains(QRegularExpression("\\[4\\] mh machineid.cpp:\\d+ \"\\w{6}: [0-9A-F]{54}\"")))
        << log.toStdString();
}

TEST_F(MachineIdTest, NoHardwareTextEndsTheProcessWithCodeZero) {
    const int logStart = logText().size();
    EXPECT_EXIT(orx::machineIdFrom("", ""), testing::ExitedWithCode(0), "");
    EXPECT_TRUE(logText().mid(logStart).contains("[1] mh machineid.cpp:")) << logText().toStdString();
    EXPECT_TRUE(logText().mid(logStart).contains("\"无法获取硬件信息，中断\""));
}

TEST(HardwareTextTest, ProcessorTextIsSixteenHexDigitsAndStable) {
    const std::string p = orx::processorId();
#if defined(__x86_64__) || defined(__i386__)
    ASSERT_EQ(p.size(), 16u);
#endif
    EXPECT_EQ(p.find_first_not_of("0123456789ABCDEF"), std::string::npos) << p;
    EXPECT_EQ(orx::processorId(), p);
}

TEST(HardwareTextTest, VolumeTextIsEightHexDigitsOrEmpty) {
    const std::string v = orx::volumeSerial();
    EXPECT_TRUE(v.empty() || v.size() == 8u) << v;
    EXPECT_EQ(v.find_first_not_of("0123456789ABCDEF"), std::string::npos) << v;
}

}  // namespace
