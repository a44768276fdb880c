#include "ini_codec.h"

namespace mh::ini {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    // A blank preceded by a backslash is part of the text.
    while (e > b && isBlank(s[e - 1]) && !(e - 1 > b && s[e - 2] == '\\')) --e;
    return s.substr(b, e - b);
}

std::string escape(const std::string& s, bool isKey) {
    std::string out;
    out.reserve(s.size() + 2);
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool edge = i == 0 || i + 1 == s.size();
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '=':
            if (isKey) out += '\\';
            out += c;
            break;
        case ' ':
            if (edge) out += '\\';
            out += c;
            break;
        case ';':
        case '#':
        case '[':
            if (i == 0) out += '\\';
            out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// The position of the first '=' that no backslash escapes, or npos.
size_t separator(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') ++i;
        else if (line[i] == '=') return i;
    }
    return std::string::npos;
}

}  // namespace

Parsed parse(const std::string& text) {
    Parsed result;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            if (line.back() != ']') {
                ++result.badLines;
                continue;
            }
            section = line.substr(1, line.size() - 2);
            if (section == "General") section.clear();
            continue;
        }
        const size_t eq = separator(line);
        if (eq == std::string::npos || eq == 0) {
            ++result.badLines;
            continue;
        }
        std::string key = unescape(trim(line.substr(0, eq)));
        if (!section.empty()) key = section + "/" + key;
        result.values[key] = unescape(trim(line.substr(eq + 1)));
    }
    return result;
}

std::string serialize(const Map& values) {
    std::string out = "[General]\n";
    for (const auto& [key, value] : values) {
        out += escape(key, true);
        out += '=';
        out += escape(value, false);
        out += '\n';
    }
    return out;
}

}  // namespace mh::ini
