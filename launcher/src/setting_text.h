#pragma once
// How the launcher reads the numbers and switches that it keeps as setting
// texts: leading white space, an optional sign, decimal digits; whatever
// follows the digits is ignored.

#include <string_view>

namespace orx {

struct SettingNumber {
    enum class Kind { Blank, NotANumber, Number };
    Kind kind = Kind::Blank;
    long long value = 0;  // only meaningful for Number; saturates on overflow
};

SettingNumber parseSettingNumber(std::string_view text);

// A number setting: blank and non-numeric texts read as 0.
long long readNumberSetting(std::string_view text);

// A switch: a number is true unless 0, a non-numeric text ("true" included)
// is false, and a blank text keeps the key's default.
bool readSwitchSetting(std::string_view text, bool blankDefault);

}  // namespace orx
