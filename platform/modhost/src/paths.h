#pragma once
// Where the host keeps its files, from the environment and the user's folders.

#include <string>

namespace mh::paths {

// The name the host files its folders and log under: the application name
// that the program gives Qt (QCoreApplication::applicationName, set by the
// launcher before the host starts), else the executable's file name.
std::string programName();
// $ORX_CONFIG_DIR, else $XDG_CONFIG_HOME/<program>, else ~/.config/<program>.
std::string configDir();
// $ORX_LOG_DIR, else $XDG_STATE_HOME/<program>, else ~/.local/state/<program>.
std::string logDir();
// The user's home folder ($HOME, else the password database).
std::string homeDir();
// The home folder that the password database gives for this user; empty when
// it has none.
std::string passwordHomeDir();
// The folder that holds the running program.
std::string applicationDir();
// Creates the folder and its missing parents, each private to the user (0700).
bool makePrivateDirs(const std::string& dir);
// The path with symbolic links, "." and ".." resolved; empty when it does not exist.
std::string realPath(const std::string& path);

}  // namespace mh::paths
