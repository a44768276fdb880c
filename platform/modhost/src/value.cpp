/*
 * Holds a text, an integer or a boolean and converts it on reading. Integers and booleans share
 * int_, and each setter resets the field that its kind does not use.
 */
#include "mh/value.h"

#include <cerrno>
#include <cstdlib>

namespace mh {

void Value::fast_set(const char* text) {
    kind_ = Kind::Text;
    int_ = 0;
    text_ = text ? text : "";
}

void Value::setInt(long long v) {
    kind_ = Kind::Integer;
    int_ = v;
    text_.clear();
}

void Value::setBool(bool v) {
    kind_ = Kind::Boolean;
    int_ = v ? 1 : 0;
    text_.clear();
}

long long Value::toInt() const {
    if (kind_ != Kind::Text) return int_;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text_.c_str(), &end, 10);
    // No leading number, or one out of range, gives 0; "12ab" gives 12, as the rest is ignored.
    if (end == text_.c_str() || errno == ERANGE) return 0;
    return v;
}

bool Value::toBool() const {
    if (kind_ != Kind::Text) return int_ != 0;
    // Matched exactly: "True" and "yes" go on to toInt(), which finds no digits, and so count as
    // false.
    if (text_ == "true") return true;
    return toInt() != 0;
}

std::string Value::toText() const {
    switch (kind_) {
        case Kind::Text:
            return text_;
        case Kind::Integer:
        case Kind::Boolean:
            return std::to_string(int_);
        case Kind::None:
            break;
    }
    return {};
}

}  // namespace mh
