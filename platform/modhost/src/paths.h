#pragma once
// Where the host keeps its files, from the environment and the user's folders.

#include <string>

namespace mh::paths {

// $ORX_CONFIG_DIR, else $XDG_CONFIG_HOME/OrxAVEdit, else ~/.config/OrxAVEdit.
std::string configDir();
// $ORX_LOG_DIR, else $XDG_STATE_HOME/OrxAVEdit, else ~/.local/state/OrxAVEdit.
std::string logDir();
// The user's home folder ($HOME, else the password database).
std::string homeDir();
// The folder that holds the running program.
std::string applicationDir();
// Creates the folder and its missing parents, each private to the user (0700).
bool makePrivateDirs(const std::string& dir);
// The path with symbolic links, "." and ".." resolved; empty when it does not exist.
std::string realPath(const std::string& path);

}  // namespace mh::paths
