#pragma once
// The text of a list-valued setting: one entry per line, newest first, no
// empty entry. The host merges edits of such a list into what the settings
// file holds when it writes (Settings::putFirst, Settings::removeEntry), so
// the entries that another process added in the meantime stay.

#include <string>
#include <vector>

#include "mh/export.h"

namespace mh::setting_list {

// The entries of the text, each once (the first occurrence counts).
MH_API std::vector<std::string> entries(const std::string& text);
MH_API std::string text(const std::vector<std::string>& entries);
// The list with `entry` first and nowhere else, cut to `limit` entries
// (no bound when `limit` is not positive). An empty entry changes nothing.
MH_API std::string putFirst(const std::string& text, const std::string& entry, int limit);
// The list without `entry`.
MH_API std::string without(const std::string& text, const std::string& entry);

}  // namespace mh::setting_list
