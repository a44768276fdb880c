/*
 * One parser sorts a text into blank, not a number or number, and the two readers turn that result
 * into a number or a switch without failing on any input.
 */
#include "setting_text.h"

#include <limits>

namespace orx {
namespace {

// Spelled out because std::isspace depends on the C locale and is undefined for negative char
// values.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

SettingNumber parseSettingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size()) return {SettingNumber::Kind::Blank, 0};

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    // A sign needs a digit right after it: "-" and "+ 5" are not numbers.
    if (i == text.size() || !isDigit(text[i])) return {SettingNumber::Kind::NotANumber, 0};

    // Accumulate as a negative number so that the most negative value fits.
    constexpr long long kMin = std::numeric_limits<long long>::min();
    long long value = 0;
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const int digit = text[i] - '0';
        if (saturated) continue;
        // Tests before multiplying, since signed overflow is undefined. At value
        // -922337203685477580 the digit 8 still fits and gives exactly kMin; for 9 the limit is
        // -922337203685477579, so the number saturates.
        if (value < (kMin + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated)
        return {SettingNumber::Kind::Number,
                negative ? kMin : std::numeric_limits<long long>::max()};
    // kMin has no positive counterpart, so "9223372036854775808" becomes the maximum instead of
    // being negated.
    if (!negative) value = value == kMin ? std::numeric_limits<long long>::max() : -value;
    return {SettingNumber::Kind::Number, value};
}

long long readNumberSetting(std::string_view text) {
    const SettingNumber n = parseSettingNumber(text);
    return n.kind == SettingNumber::Kind::Number ? n.value : 0;
}

bool readSwitchSetting(std::string_view text, bool blankDefault) {
    const SettingNumber n = parseSettingNumber(text);
    switch (n.kind) {
        case SettingNumber::Kind::Blank:
            return blankDefault;
        case SettingNumber::Kind::NotANumber:
            return false;
        case SettingNumber::Kind::Number:
            return n.value != 0;
    }
    return false;
}

}  // namespace orx
