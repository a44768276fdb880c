#pragma once
// Cache folders: made with a marker file, and deleted only while they still
// carry it. A cache's path comes from a setting the user can edit, so a folder
// without the marker (the user's documents, /tmp) is never the cache's to delete.

#include <string>

namespace mh::cache {

// The marker's file name inside a cache folder (a cache directory tag, which
// backup tools also know to skip).
extern const char kMarkerName[];

struct Outcome {
    enum Kind {
        Done,     // made (or already a cache folder), or deleted
        Missing,  // nothing there to delete
        Left,     // not the cache's: left in place, `why` says why
        Failed,   // `why` holds the system's error
    };
    Kind kind = Failed;
    std::string target;  // the folder acted on, its parent resolved
    std::string why;
};

// Creates the folder (and missing parents, private to the user) with its
// marker. An existing folder is taken only when it is already marked or
// empty; any other is Left.
Outcome make(const std::string& path);

// Deletes the folder and all it holds when it carries the marker; a folder
// reached through a linked parent is judged the same way. A symbolic link at
// the path, a file, or an unmarked folder is Left.
Outcome remove(const std::string& path);

}  // namespace mh::cache
