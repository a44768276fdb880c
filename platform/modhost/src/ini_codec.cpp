/*
 * Converts settings between a sorted map of strings and "key=value" text. parse cuts the text into
 * lines, sets aside those it cannot read, and splits the rest at the first unescaped '=', tracking
 * the current section as it goes. serialize sends each entry through escape, which protects
 * whatever trim, separator or the line checks in parse would otherwise consume. The two sides must
 * change together, because unescape has to undo what escape writes.
 */
#include "ini_codec.h"

namespace mh::ini {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; }

// The length of the well-formed UTF-8 sequence at `i` (1 to 4), or 0 when the
// bytes there are not one (stray continuation, overlong form, surrogate,
// beyond U+10FFFF, cut short).
size_t utf8Length(const std::string& s, size_t i) {
    // `i` must be below s.size(), since the lead byte is read before any length check.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length = 0;
    // Narrowing the second byte is what shuts out overlong forms, surrogates and values past the
    // Unicode limit. ED A0 80, a surrogate, has length 3, but A0 exceeds the 9F allowed after ED,
    // so the result is 0.
    unsigned char low = 0x80, high = 0xbf;  // the range allowed for the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return length;
}

// Text that a hand-edited or damaged file may hold but that no written line does.
bool isPlainText(const std::string& line) {
    for (size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        // A carriage return inside the line counts as a control byte. parse drops just one at the
        // end, so "a=b\r\r" is rejected.
        if (isControl(c)) return false;
        const size_t length = utf8Length(line, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void appendHexEscape(std::string& out, unsigned char c) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0xf];
}

// Lower-case digits are accepted too, although appendHexEscape writes upper case; -1 marks a
// character that is no digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '=':
                // A value may hold a bare '=', since separator stops at the first unescaped one,
                // which precedes the value.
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
            default: {
                const auto byte = static_cast<unsigned char>(c);
                // A length of 0 sends one byte out as hex and moves on by one, so the bytes after
                // a broken sequence are examined afresh. Byte 1B becomes "\x1B".
                const size_t length = isControl(byte) ? 0 : utf8Length(s, i);
                if (length == 0) {
                    appendHexEscape(out, byte);
                } else {
                    out.append(s, i, length);
                    // The loop's own increment covers the last byte of the sequence.
                    i += length - 1;
                }
            }
        }
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'x' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
            continue;
        }
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

// The position of the first '=' that no backslash escapes, or npos.
size_t separator(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // Skipping the escaped character as a pair keeps "\\=" right: the two backslashes belong
        // together and the '=' after them separates.
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string::npos;
}

}  // namespace

Parsed parse(const std::string& text) {
    Parsed result;
    std::string section;
    // A byte order mark, as some editors write, is not part of the first line.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string raw = text.substr(pos, end - pos);
        // For a last line without a line feed this passes text.size() and ends the loop.
        pos = end + 1;
        std::string line = raw;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!isPlainText(line)) {
            result.rejected.push_back(raw);
            continue;
        }
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // A lone "[" fails here, so the substr below has at least two characters to work on.
            if (line.back() != ']') {
                result.rejected.push_back(raw);
                continue;
            }
            section = line.substr(1, line.size() - 2);
            // Keys under General stay bare, matching what serialize writes. A key "k" under [X]
            // becomes "X/k", and is later written under [General] by that full name.
            if (section == "General") section.clear();
            continue;
        }
        const size_t eq = separator(line);
        // The line is already trimmed, so a separator at 0 means that the key is empty.
        if (eq == std::string::npos || eq == 0) {
            result.rejected.push_back(raw);
            continue;
        }
        std::string key = unescape(trim(line.substr(0, eq)));
        if (!section.empty()) key = section + "/" + key;
        // Splitting and trimming come before unescaping; in the other order an escaped '=' or edge
        // space would be taken for syntax. A repeated key keeps its last value.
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
