// The log line, level filtering, the console, trace scopes and commands.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <regex>
#include <thread>

#include "commands.h"
#include "logger.h"
#include "test_support.h"
#include "tracer.h"

namespace mh {
namespace {

// Checks the logger, the tracer and the command table by the lines that reach the log file. Each
// test has its own temporary folder, in which makeLogger opens a logger at a given level and
// logLines reads the file back. The file is read while the logger is still open, so a line has to
// be in it by the time log() returns. The logger is created before the tracer or command table
// built on it and so is destroyed after them.
class LoggingTest : public ::testing::Test {
protected:
    std::unique_ptr<SpdLogger> makeLogger(int level) {
        std::string problem;
        auto logger = std::make_unique<SpdLogger>(dir_.path().toStdString(), level, &problem);
        // A problem met while opening shows up here and not only later as missing lines.
        EXPECT_EQ(problem, "");
        return logger;
    }
    std::vector<std::string> logLines() const {
        return test::lines(test::readText(test::logFileIn(dir_.path().toStdString())));
    }

    QTemporaryDir dir_;
};

TEST_F(LoggingTest, LineCarriesTimeLevelTagFileLineAndMessage) {
    auto logger = makeLogger(2);
    logger->log(2, "mh", "/src/launcher/main.cpp", 42, "\"opened %s (%d)\"\n", "файл.mp4", 7);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    // The folder is cut from the file name, the quotes stay and the final line feed is gone. The
    // raw string needs its own delimiter because the pattern itself contains a bracket followed by
    // a quote, which would end a plain one.
    const std::regex shape(
        R"re(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[2\] mh main\.cpp:42 "opened файл\.mp4 \(7\)")re");
    EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
}

TEST_F(LoggingTest, OnlyOneTrailingLineFeedIsRemoved) {
    auto logger = makeLogger(2);
    logger->log(2, "mh", "a.cpp", 1, "two\n\n");
    const std::string text = test::readText(test::logFileIn(dir_.path().toStdString()));
    const std::string tail = " a.cpp:1 two\n\n";  // the line's own feed and the kept one
    ASSERT_GE(text.size(), tail.size());
    // Two feeds go in, one is removed and the line's own is added, so the text ends in two.
    // Removing both would leave one.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(LoggingTest, LongMessagesAreWrittenWhole) {
    auto logger = makeLogger(2);
    const std::string big(5000, 'x');
    // The bar after the 5000 characters shows that the end of the message was not cut off.
    logger->log(1, "mh", "a.cpp", 1, "%s|", big.c_str());
    EXPECT_TRUE(
        test::contains(test::readText(test::logFileIn(dir_.path().toStdString())), big + "|"));
}

struct Filtering {
    int configured;
    std::vector<int> written;
};

class LogLevelFilter : public LoggingTest, public ::testing::WithParamInterface<Filtering> {};

// A line is written when its level is not above the configured one: 4 lets 1, 2 and 4 through and
// holds back 5 and 9, and 0 lets none of them through.
TEST_P(LogLevelFilter, WritesLinesUpToTheConfiguredLevel) {
    auto logger = makeLogger(GetParam().configured);
    for (int level : {1, 2, 4, 5, 9}) logger->log(level, "mh", "f.cpp", level, "level %d", level);
    std::vector<int> written;
    // The time stamp takes 23 characters, then come a space and the bracket, so the level digit is
    // at index 25. This works for levels of one digit only.
    for (const std::string& line : logLines()) written.push_back(line[25] - '0');
    EXPECT_EQ(written, GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Levels, LogLevelFilter,
                         ::testing::Values(Filtering{0, {}}, Filtering{1, {1}},
                                           Filtering{2, {1, 2}}, Filtering{4, {1, 2, 4}},
                                           Filtering{9, {1, 2, 4, 5, 9}}));

TEST_F(LoggingTest, SetLevelAppliesToLaterLines) {
    auto logger = makeLogger(2);
    logger->log(4, "mh", "f.cpp", 1, "hidden");
    // Applies from here on: the line held back before does not appear afterwards.
    logger->setLevel(4);
    EXPECT_EQ(logger->level(), 4);
    logger->log(4, "mh", "f.cpp", 2, "shown");
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(test::contains(lines[0], "shown"));
}

// Standard error captured into a file for the length of one test.
class StderrCapture {
public:
    // Redirects descriptor 2 itself, so output that bypasses the stderr stream is caught too. The
    // flush comes first so that text already buffered still goes to the old target.
    explicit StderrCapture(const std::string& path) : path_(path) {
        fflush(stderr);
        saved_ = dup(2);
        FILE* f = fopen(path.c_str(), "w");
        dup2(fileno(f), 2);
        // Descriptor 2 is now a second handle on the open file, so closing this one does not end
        // the capture.
        fclose(f);
    }
    // Must be called exactly once, as only this restores standard error and closes the saved
    // descriptor. The flush has to come before the switch, or buffered text would miss the file.
    std::string finish() {
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        return test::readText(path_);
    }

private:
    std::string path_;
    int saved_;
};

class ConsoleTrace : public LoggingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConsoleTrace, TraceLinesReachTheConsoleOnlyWhenAsked) {
    const bool trace = GetParam();
    auto logger = makeLogger(9);
    // In place before the console is added, so that whatever the console writes goes to the file.
    StderrCapture capture(dir_.path().toStdString() + "/stderr.txt");
    logger->addConsole(false, trace);
    logger->log(2, "mh", "c.cpp", 1, "notice");
    logger->log(9, "mh", "c.cpp", 2, "trace line");
    const std::string console = capture.finish();
    EXPECT_TRUE(test::contains(console, "c.cpp:1 notice"));
    EXPECT_EQ(test::contains(console, "trace line"), trace);
    EXPECT_EQ(logLines().size(), 2u) << "the file gets every line";
}

INSTANTIATE_TEST_SUITE_P(Flag, ConsoleTrace, ::testing::Bool());

TEST_F(LoggingTest, ShutdownDropsLaterLines) {
    auto logger = makeLogger(2);
    logger->log(2, "mh", "f.cpp", 1, "before");
    logger->shutdown();
    // The object is still there after shutdown and must accept the call, but the file keeps its
    // one line.
    logger->log(2, "mh", "f.cpp", 2, "after");
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(LoggingTest, TraceScopeLogsItsDurationAtLevelNine) {
    auto logger = makeLogger(9);
    TraceLog tracer(*logger);
    const uint64_t token = tracer.enter("decodeFrame", "", 10, 0);
    EXPECT_NE(token, 0u);
    tracer.leave(20, token);
    tracer.leave(20, token);  // a second leave of one scope is ignored
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    // The line number is the 20 given to leave, not the 10 given to enter, and the empty file name
    // leaves nothing before the colon.
    EXPECT_TRUE(std::regex_search(lines[0], std::regex(R"(\[9\] mh :20 decodeFrame took \d+ us$)")))
        << lines[0];
}

TEST_F(LoggingTest, TraceScopesCostNothingBelowLevelNine) {
    auto logger = makeLogger(5);
    TraceLog tracer(*logger);
    // Level 5 is below 9, so enter returns 0 without storing a scope, and leave stops at that
    // token.
    const uint64_t token = tracer.enter("f", "", 1, 0);
    tracer.leave(2, token);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(LoggingTest, UnknownCommandWarnsAndGivesNothing) {
    auto logger = makeLogger(2);
    CommandTable commands(*logger);
    EXPECT_TRUE(commands.invoke("loadProject", Value("x")).empty());
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(test::contains(lines[0], "[2]"));
    EXPECT_TRUE(test::contains(lines[0], "loadProject"));
}

TEST_F(LoggingTest, CommandRunsWithArgumentAndMayUseTheTableItself) {
    auto logger = makeLogger(2);
    CommandTable commands(*logger);
    commands.add("echo", [](const Value& v) { return ValueList{v, Value(1)}; });
    // Reentry would deadlock if invoke held the table's lock.
    commands.add("outer", [&](const Value& v) {
        commands.add("added", [](const Value&) { return ValueList{}; });
        return commands.invoke("echo", v);
    });
    // The argument passes through outer to echo, which returns it with the number 1 added, hence
    // two values.
    const ValueList result = commands.invoke("outer", Value("/视频/a.mp4"));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].text(), "/视频/a.mp4");
    EXPECT_TRUE(commands.has("added"));
    commands.remove("echo");
    EXPECT_FALSE(commands.has("echo"));
}

TEST_F(LoggingTest, ThrowingCommandIsContained) {
    auto logger = makeLogger(2);
    CommandTable commands(*logger);
    // The return type has to be spelled out: a body that only throws would be deduced as void and
    // not fit a command.
    commands.add("bad", [](const Value&) -> ValueList { throw std::runtime_error("boom"); });
    EXPECT_TRUE(commands.invoke("bad", Value()).empty());
    EXPECT_TRUE(test::contains(test::readText(test::logFileIn(dir_.path().toStdString())), "boom"));
}

TEST_F(LoggingTest, ConcurrentLinesStayWholeAndCommandsStayConsistent) {
    auto logger = makeLogger(9);
    TraceLog tracer(*logger);
    CommandTable commands(*logger);
    constexpr int kThreads = 4, kRounds = 50;
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Only t is copied, since the loop changes it. The other objects can be shared by
        // reference because the threads are joined before they go out of scope.
        threads.emplace_back([&, t] {
            const std::string name = "cmd" + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                // Each thread replaces its own command in each round, while the other threads
                // change and use the same table.
                commands.add(name.c_str(), [&](const Value&) {
                    ++ran;
                    return ValueList{};
                });
                commands.invoke(name.c_str(), Value(i));
                const uint64_t token = tracer.enter("scope", "", i, 0);
                logger->log(2, "mh", "t.cpp", t, "thread %d round %d", t, i);
                tracer.leave(i, token);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ran.load(), kThreads * kRounds);
    const auto lines = logLines();
    // 4 threads with 50 rounds give 200 messages and 200 trace lines, 400 in all. Adding a command
    // under a name already in use must therefore log nothing.
    EXPECT_EQ(lines.size(), static_cast<size_t>(2 * kThreads * kRounds));
    // The pattern is tied to the end of the line, so a line that was cut short or ran into another
    // fails unless it still ends like one of the two kinds.
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(( round \d+| took \d+ us)$)"))) << line;
}

}  // namespace
}  // namespace mh
