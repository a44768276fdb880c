#pragma once
// The settings file's text: "key=value" lines under a [General] section.
//
// Keys and values are stored byte for byte (UTF-8 passes unchanged); a
// backslash escapes what the line format would otherwise eat: "\\", "\n",
// "\r", "\t", "=" in keys, and a space, ";", "#" or "[" that would be trimmed
// or read as a comment or section. Keys under another section read as
// "section/key".

#include <map>
#include <string>

namespace mh::ini {

using Map = std::map<std::string, std::string>;

struct Parsed {
    Map values;
    int badLines = 0;  // lines that are neither key, section, comment nor blank
};

Parsed parse(const std::string& text);
std::string serialize(const Map& values);

}  // namespace mh::ini
