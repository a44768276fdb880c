#pragma once
// The settings file's text: "key=value" lines under a [General] section.
//
// Keys and values are stored byte for byte (UTF-8 passes unchanged); a
// backslash escapes what the line format would otherwise eat: "\\", "\n",
// "\r", "\t", "=" in keys, and a space, ";", "#" or "[" that would be trimmed
// or read as a comment or section. Other control bytes and bytes that are not
// UTF-8 are written as "\xHH", so a written line is always plain UTF-8 text.
// Keys under another section read as "section/key".
//
// A line that is not a setting (no "=", an empty key, control bytes, text
// that is not UTF-8, an unclosed section) is set aside unchanged in
// `rejected` and never becomes a key.

#include <map>
#include <string>
#include <vector>

namespace mh::ini {

using Map = std::map<std::string, std::string>;

struct Parsed {
    Map values;
    std::vector<std::string> rejected;  // lines that are neither key, section, comment nor blank
};

Parsed parse(const std::string& text);
std::string serialize(const Map& values);

}  // namespace mh::ini
