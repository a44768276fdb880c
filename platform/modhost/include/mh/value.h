#pragma once
// Typed values that the host stores and passes between the program and its modules.

#include <string>
#include <vector>

#include "mh/export.h"

namespace mh {

class MH_API Value {
public:
    enum class Kind { None, Integer, Boolean, Text };

    Value() = default;
    explicit Value(long long v) : kind_(Kind::Integer), int_(v) {}
    explicit Value(int v) : Value(static_cast<long long>(v)) {}
    explicit Value(bool v) : kind_(Kind::Boolean), int_(v ? 1 : 0) {}
    explicit Value(const char* text) { fast_set(text); }
    virtual ~Value() = default;

    // Copies the zero-terminated text (null reads as empty) and makes this a text value.
    void fast_set(const char* text);
    void setInt(long long v);
    void setBool(bool v);

    Kind kind() const { return kind_; }
    bool isNone() const { return kind_ == Kind::None; }
    long long toInt() const;     // text values are read as a decimal number, 0 otherwise
    bool toBool() const;         // non-zero numbers and "1"/"true" texts are true
    std::string toText() const;  // integers and booleans in decimal
    const std::string& text() const { return text_; }

    bool operator==(const Value& o) const {
        return kind_ == o.kind_ && int_ == o.int_ && text_ == o.text_;
    }

private:
    Kind kind_ = Kind::None;
    long long int_ = 0;
    std::string text_;
};

using ValueList = std::vector<Value>;

}  // namespace mh
