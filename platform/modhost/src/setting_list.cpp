/*
 * Treats a setting's text as a list with one entry per line: the text is split into unique,
 * non-empty entries, edited as a vector and joined again. Each edit takes that whole route, so
 * even one that changes nothing drops blank lines and repeats. The Settings methods at the end
 * fetch the text, edit it and store the result.
 */
#include "mh/setting_list.h"

#include <algorithm>

#include "mh/interface.h"

namespace mh::setting_list {

std::vector<std::string> entries(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    // The lines a, blank, b, a give a, b. A last line without a newline sets pos to size + 1,
    // which ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string entry = text.substr(pos, end - pos);
        if (!entry.empty() && std::find(out.begin(), out.end(), entry) == out.end())
            out.push_back(std::move(entry));
        pos = end + 1;
    }
    return out;
}

std::string text(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& entry : entries) {
        if (!out.empty()) out += '\n';
        out += entry;
    }
    return out;
}

std::string putFirst(const std::string& text, const std::string& entry, int limit) {
    std::vector<std::string> list = entries(text);
    if (!entry.empty()) {
        // Erasing first makes a listed entry move instead of repeat: b put into a, b, c with limit
        // 2 gives b, a, c and then b, a.
        list.erase(std::remove(list.begin(), list.end(), entry), list.end());
        list.insert(list.begin(), entry);
    }
    if (limit > 0 && list.size() > static_cast<size_t>(limit))
        list.resize(static_cast<size_t>(limit));
    return setting_list::text(list);
}

std::string without(const std::string& text, const std::string& entry) {
    std::vector<std::string> list = entries(text);
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    return setting_list::text(list);
}

}  // namespace mh::setting_list

namespace mh {

// A store that cannot merge does the edit on the text it holds.
void Settings::putFirst(const char* key, const char* entry, int limit) {
    set(key, setting_list::putFirst(get(key, nullptr), entry ? entry : "", limit).c_str());
}

void Settings::removeEntry(const char* key, const char* entry) {
    set(key, setting_list::without(get(key, nullptr), entry ? entry : "").c_str());
}

}  // namespace mh
