/*
 * Checks the reply text that CommandConsole::run() gives for a typed line and the argument it
 * hands to the command. A recording command table stands in for the host's, filled by the fixture
 * with three small commands. Each test gets a new fixture, so lastArgument starts out empty.
 */
#include "command_console.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mh/interface.h"

namespace {

// A command table of the host's shape that records what it was asked.
class RecordingCommands : public mh::Commands {
public:
    void add(const char* name, Handler handler) override { handlers_[name] = std::move(handler); }
    void remove(const char* name) override { handlers_.erase(name); }
    bool has(const char* name) const override { return handlers_.count(name) > 0; }
    mh::ValueList invoke(const char* name, const mh::Value& argument) override {
        // Recorded before the lookup, so a call with an unknown name would leave a trace too.
        lastArgument = argument;
        auto it = handlers_.find(name);
        return it == handlers_.end() ? mh::ValueList{} : it->second(argument);
    }
    mh::Value lastArgument;

private:
    std::map<std::string, Handler> handlers_;
};

class CommandConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        commands.add("echo", [](const mh::Value& v) { return mh::ValueList{v}; });
        commands.add("pair", [](const mh::Value&) {
            return mh::ValueList{mh::Value(7), mh::Value("a=b")};
        });
        commands.add("nothing", [](const mh::Value&) { return mh::ValueList{}; });
    }
    RecordingCommands commands;
};

}  // namespace

// Only the first blank separates name from argument; the later one stays in the path, and the
// trailing carriage return is dropped.
TEST_F(CommandConsoleTest, PassesTheRestOfTheLineAsOneTextValue) {
    EXPECT_EQ(panelhub::CommandConsole::run(&commands, "echo /tmp/a movie.mp4\r"),
              "mh> /tmp/a movie.mp4");
    EXPECT_EQ(commands.lastArgument.kind(), mh::Value::Kind::Text);
}

// echo returns its none value as one result, which prints as empty text after the blank. With no
// results at all, as for "nothing" below, the blank is absent as well.
TEST_F(CommandConsoleTest, CommandWithoutArgumentGetsNoValue) {
    EXPECT_EQ(panelhub::CommandConsole::run(&commands, "echo"), "mh> ");
    EXPECT_TRUE(commands.lastArgument.isNone());
}

TEST_F(CommandConsoleTest, ResultsAreSeparatedByTabs) {
    EXPECT_EQ(panelhub::CommandConsole::run(&commands, "pair"), "mh> 7\ta=b");
    EXPECT_EQ(panelhub::CommandConsole::run(&commands, "nothing"), "mh>");
}

// The line carries an argument on purpose: had invoke() been called with it, lastArgument would no
// longer be none.
TEST_F(CommandConsoleTest, UnknownCommandIsReportedNotRun) {
    EXPECT_EQ(panelhub::CommandConsole::run(&commands, "missing arg"), "mh! unknown missing");
    EXPECT_TRUE(commands.lastArgument.isNone());
}
