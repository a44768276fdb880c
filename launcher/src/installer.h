#pragma once
// The installer's chores: "--uninstall" before the application is removed,
// "--install" on the first run after installation. Both return exit code 0.

#include <string>

namespace orx {

// Deletes the thumbnail cache folder (when the cache made it) and clears the
// settings.
int runUninstall();

// Deletes the module files in modules/ that are not the application's.
int runInstall(const std::string& appDir);

}  // namespace orx
