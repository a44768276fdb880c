#pragma once
// Deleting a directory tree through directory handles (openat/unlinkat), so
// that no symbolic link is ever followed, not even one swapped in mid-walk.

#include <string>
#include <vector>

namespace mh::tree {

enum class Removal { Removed, Missing, NotADirectory, Failed };

// Deletes the tree at `path`. A symbolic link at `path` is removed as a link.
// Folders on another filesystem (mount points) are left in place and make the
// result Failed. `error` receives the first failure.
Removal removeTree(const std::string& path, std::string* error);

// Deletes everything inside the folder behind `dirFd` but the entry named
// `keep` (none when empty), with the same rules as removeTree; `where` names
// the folder in `error`. False on the first failure.
bool clearFolder(int dirFd, const std::string& where, const std::string& keep, std::string* error);

// Whether deleting `candidate` would delete one of `guarded` (equal to it or
// one of its ancestors). All paths absolute and resolved.
bool coversAny(const std::string& candidate, const std::vector<std::string>& guarded);

// Whether `candidate` is one of `folders` or lies anywhere inside one. All
// paths absolute and resolved.
bool insideAny(const std::string& candidate, const std::vector<std::string>& folders);

// Whether a component of `path` is "..", which a symbolic link before it
// would make name a folder other than the one the text suggests.
bool hasParentComponent(const std::string& path);

// `path` made absolute with every component but the last resolved (the last
// one is what gets deleted, link or not); empty when the parent does not exist.
std::string resolveParent(const std::string& path);

}  // namespace mh::tree
