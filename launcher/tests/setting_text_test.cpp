// The reading rule of the launcher's setting texts, and the decisions the
// start-up takes from the timer and console keys (which keys are read, which
// defaults are written).

#include "setting_text.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host_settings.h"
#include "mh/interface.h"

namespace {

using Kind = orx::SettingNumber::Kind;

// A row's `value` is compared only when `kind` is Number, so the 0 in the Blank and NotANumber
// rows is a filler and says nothing about what the parser leaves there.
struct NumberCase {
    const char* text;
    Kind kind;
    long long value;
};

class SettingNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(SettingNumberTest, Parses) {
    const auto& c = GetParam();
    const orx::SettingNumber n = orx::parseSettingNumber(c.text);
    EXPECT_EQ(n.kind, c.kind) << '"' << c.text << '"';
    if (c.kind == Kind::Number) {
        EXPECT_EQ(n.value, c.value) << '"' << c.text << '"';
    }
}

// Reading skips leading white space, takes a sign directly followed by digits and stops at the
// first other character: "\t-12x" gives -12, and "0x10" gives 0 because it stops at the x. Values
// beyond the range stick to its ends instead of wrapping. The minimum is written as
// -9223372036854775807LL - 1 because 9223372036854775808 does not fit a long long literal.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingNumberTest,
    testing::Values(NumberCase{"", Kind::Blank, 0}, NumberCase{" \t\r\n", Kind::Blank, 0},
                    NumberCase{"0", Kind::Number, 0}, NumberCase{"1", Kind::Number, 1},
                    NumberCase{" 7", Kind::Number, 7}, NumberCase{"\t-12x", Kind::Number, -12},
                    NumberCase{"+5", Kind::Number, 5}, NumberCase{"007", Kind::Number, 7},
                    NumberCase{"0x10", Kind::Number, 0}, NumberCase{"abc", Kind::NotANumber, 0},
                    NumberCase{"true", Kind::NotANumber, 0}, NumberCase{"-", Kind::NotANumber, 0},
                    NumberCase{"+ 1", Kind::NotANumber, 0}, NumberCase{"x1", Kind::NotANumber, 0},
                    NumberCase{"99999999999999999999", Kind::Number, 9223372036854775807LL},
                    NumberCase{"-9223372036854775808", Kind::Number, -9223372036854775807LL - 1},
                    NumberCase{"-99999999999999999999", Kind::Number, -9223372036854775807LL - 1}));

// `blankDefault` is the answer for a blank text. In the rows with a non-blank text it is the
// opposite of `expected`, so a reader that wrongly fell back to it would fail.
struct SwitchCase {
    const char* text;
    bool blankDefault;
    bool expected;
};

class SwitchSettingTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchSettingTest, Reads) {
    const auto& c = GetParam();
    EXPECT_EQ(orx::readSwitchSetting(c.text, c.blankDefault), c.expected) << '"' << c.text << '"';
}

// The default covers blank text but not words: "true" with a default of true still reads as false,
// since it holds no number. The 23-digit number lies beyond the range and must still count as
// non-zero, hence true.
INSTANTIATE_TEST_SUITE_P(
    Texts, SwitchSettingTest,
    testing::Values(SwitchCase{"0", true, false}, SwitchCase{"1", false, true},
                    SwitchCase{"2", false, true}, SwitchCase{"-1", false, true},
                    SwitchCase{"true", true, false}, SwitchCase{"false", true, false},
                    SwitchCase{"", true, true}, SwitchCase{"", false, false},
                    SwitchCase{"   ", true, true}, SwitchCase{" 0 ", true, false},
                    SwitchCase{"10000000000000000000000", false, true}));

TEST(NumberSettingTest, NonNumbersAndBlanksReadAsZero) {
    EXPECT_EQ(orx::readNumberSetting(""), 0);
    EXPECT_EQ(orx::readNumberSetting("  "), 0);
    EXPECT_EQ(orx::readNumberSetting("abc"), 0);
    EXPECT_EQ(orx::readNumberSetting(" 7ms"), 7);
}

// An in-memory settings store that remembers which keys were read and written.
class RecordingSettings : public mh::Settings {
public:
    explicit RecordingSettings(std::map<std::string, std::string> values)
        : values_(std::move(values)) {}

    // Logs the key before the lookup, so requests for absent keys count in `reads` too. An absent
    // key and a stored empty text both return an empty string; `found` is what tells them apart,
    // and it may be null.
    std::string get(const char* key, bool* found) override {
        reads.push_back(key);
        const auto it = values_.find(key);
        if (found) *found = it != values_.end();
        return it != values_.end() ? it->second : std::string();
    }
    // Stores the text twice: `writes` is what the tests compare, while `values_` lets a later
    // get() find the new value.
    void set(const char* key, const char* text) override {
        writes[key] = text;
        values_[key] = text;
    }
    const char* intern(const std::string& text) override {
        return interned_.emplace_back(text).c_str();
    }
    bool save() override { return true; }
    void clear() override { values_.clear(); }
    bool isDebug() override { return false; }

    std::vector<std::string> reads;
    std::map<std::string, std::string> writes;

private:
    std::map<std::string, std::string> values_;
    std::vector<std::string> interned_;
};

struct TimerCase {
    std::map<std::string, std::string> stored;
    bool fine;
    // Compared with the whole `writes` map, so an empty map here demands that nothing was written.
    std::map<std::string, std::string> written;
};

class FineTimerTest : public testing::TestWithParam<TimerCase> {};

TEST_P(FineTimerTest, ReadsTheKey) {
    const auto& c = GetParam();
    RecordingSettings settings(c.stored);
    EXPECT_EQ(orx::wantsFineTimer(settings), c.fine);
    EXPECT_EQ(settings.writes, c.written);
}

// The default "0" is written when the key is absent. A key stored with an empty text counts as
// present: it reads as false and stays as it is.
INSTANTIATE_TEST_SUITE_P(Keys, FineTimerTest,
                         testing::Values(TimerCase{{}, false, {{"timer.resolution", "0"}}},
                                         TimerCase{{{"timer.resolution", "1"}}, true, {}},
                                         TimerCase{{{"timer.resolution", " 7"}}, true, {}},
                                         TimerCase{{{"timer.resolution", "abc"}}, false, {}},
                                         TimerCase{{{"timer.resolution", "0"}}, false, {}},
                                         TimerCase{{{"timer.resolution", ""}}, false, {}}));

struct ConsoleCase {
    int level;
    std::map<std::string, std::string> stored;
    std::optional<std::pair<bool, bool>> utf8AndTrace;  // none: no console
    std::map<std::string, std::string> written;
    // Counts calls of get(), so reading the same key twice would count as 2.
    size_t keysRead;
};

class ConsoleChoiceTest : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleChoiceTest, FollowsLevelAndKeys) {
    const auto& c = GetParam();
    RecordingSettings settings(c.stored);
    const auto choice = orx::chooseConsole(settings, c.level);
    // Must be an ASSERT: the lines below dereference `c.utf8AndTrace` whenever `choice` has a
    // value, which is valid only if both agree.
    ASSERT_EQ(choice.has_value(), c.utf8AndTrace.has_value());
    if (choice) {
        EXPECT_EQ(choice->utf8, c.utf8AndTrace->first);
        EXPECT_EQ(choice->trace, c.utf8AndTrace->second);
    }
    EXPECT_EQ(settings.writes, c.written);
    EXPECT_EQ(settings.reads.size(), c.keysRead);
}

using Stored = std::map<std::string, std::string>;
using Choice = std::optional<std::pair<bool, bool>>;

// The console key is read first and the other two follow only when it is a non-zero number, hence
// 1 or 3 reads. With "log.console" at "1" and the rest absent, both options turn on and "1" is
// written for each. Blank texts also mean on but are not rewritten; "no" means off and "-3" means
// on.
INSTANTIATE_TEST_SUITE_P(
    Keys, ConsoleChoiceTest,
    testing::Values(
        // Below level 9 nothing is read or written, even with every key absent.
        ConsoleCase{5, {}, std::nullopt, {}, 0},
        ConsoleCase{8, Stored{{"log.console", "1"}}, std::nullopt, {}, 0},
        ConsoleCase{9, {}, std::nullopt, Stored{{"log.console", "0"}}, 1},
        ConsoleCase{9, Stored{{"log.console", "0"}}, std::nullopt, {}, 1},
        ConsoleCase{9, Stored{{"log.console", "true"}}, std::nullopt, {}, 1},
        ConsoleCase{9, Stored{{"log.console", "1"}}, Choice{{true, true}},
                    Stored{{"log.console.trace", "1"}, {"log.console.utf8", "1"}}, 3},
        ConsoleCase{
            9,
            Stored{{"log.console", "2"}, {"log.console.trace", "0"}, {"log.console.utf8", ""}},
            Choice{{true, false}},
            {},
            3},
        ConsoleCase{
            9,
            Stored{{"log.console", "1"}, {"log.console.trace", " "}, {"log.console.utf8", "0"}},
            Choice{{false, true}},
            {},
            3},
        ConsoleCase{
            9,
            Stored{{"log.console", "1"}, {"log.console.trace", "no"}, {"log.console.utf8", "-3"}},
            Choice{{true, false}},
            {},
            3}));

}  // namespace
