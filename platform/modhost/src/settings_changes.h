#pragma once
// Changes of the settings that are not yet in the file, kept so that they can
// be applied on top of whatever the file holds when they are written: another
// process's keys stay, and so do the entries it added to a list.

#include <map>
#include <string>
#include <vector>

#include "ini_codec.h"

namespace mh {

// One edit of a list-valued setting (mh/setting_list.h).
struct ListEdit {
    enum class Kind { PutFirst, Remove };
    Kind kind = Kind::PutFirst;
    std::string entry;
    int limit = 0;  // PutFirst: how many entries the list keeps

    std::string applyTo(const std::string& list) const;
};

// What one key's change does to the value the file holds.
struct KeyChange {
    // The value replaces the file's...
    bool replaces = false;
    // ...unless the file holds the key: a default written for a key that was
    // never read, because the file was too large to read whole at start.
    bool onlyIfAbsent = false;
    std::string value;
    // Then these edits, in order, on the resulting list.
    std::vector<ListEdit> edits;
};

class SettingsChanges {
public:
    bool empty() const { return !clear_ && keys_.empty(); }
    void set(const std::string& key, const std::string& value, bool onlyIfAbsent);
    void edit(const std::string& key, ListEdit edit);
    // Every key goes, those set afterwards excepted.
    void clearAll();

    // Applies the changes to the keys of a file (or of the store's memory).
    void applyTo(ini::Map& values) const;
    // Puts changes made before these, and not written, underneath them.
    void keepUnder(SettingsChanges older);

    bool clears() const { return clear_; }

private:
    bool clear_ = false;
    std::map<std::string, KeyChange> keys_;
};

}  // namespace mh
