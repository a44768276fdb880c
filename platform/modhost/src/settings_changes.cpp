/*
 * Collects changes per key and replays them on a map of values. Setting a key drops the edits
 * recorded for it so far, while list edits pile up and run in order on the value they meet. A
 * batch that was not written can be slid beneath a newer one, whose changes then come on top key
 * by key.
 */
#include "settings_changes.h"

#include <optional>

#include "mh/setting_list.h"

namespace mh {

std::string ListEdit::applyTo(const std::string& list) const {
    return kind == Kind::PutFirst ? setting_list::putFirst(list, entry, limit)
                                  : setting_list::without(list, entry);
}

void SettingsChanges::set(const std::string& key, const std::string& value, bool onlyIfAbsent) {
    KeyChange& change = keys_[key];
    change.replaces = true;
    change.onlyIfAbsent = onlyIfAbsent;
    change.value = value;
    change.edits.clear();
}

void SettingsChanges::edit(const std::string& key, ListEdit edit) {
    keys_[key].edits.push_back(std::move(edit));
}

void SettingsChanges::clearAll() {
    clear_ = true;
    keys_.clear();
}

void SettingsChanges::applyTo(ini::Map& values) const {
    if (clear_) values.clear();
    for (const auto& [key, change] : keys_) {
        const auto it = values.find(key);
        std::optional<std::string> value;
        // The optional keeps an absent key apart from one held with an empty value, which is
        // enough to block an onlyIfAbsent value.
        if (it != values.end()) value = it->second;
        if (change.replaces && !(change.onlyIfAbsent && value)) value = change.value;
        for (const ListEdit& edit : change.edits) value = edit.applyTo(value.value_or(""));
        if (value) values[key] = std::move(*value);
    }
}

void SettingsChanges::keepUnder(SettingsChanges older) {
    if (clear_) return;  // nothing older survives a clear
    for (auto& [key, change] : keys_) {
        if (change.replaces) {
            older.keys_[key] = std::move(change);
            continue;
        }
        // The newer edits run last: an older set to a with a newer PutFirst of b yields b, a.
        std::vector<ListEdit>& edits = older.keys_[key].edits;
        edits.insert(edits.end(), change.edits.begin(), change.edits.end());
    }
    *this = std::move(older);
}

}  // namespace mh
