#pragma once
// Guards the application directory against module files that do not belong
// to the application: any entry ending in ".so" directly in modules/ that is
// not one of the application's own as a regular file. A symbolic link is
// foreign whatever its name, since the loader would map what it points to.

#include <string>

namespace orx {

// Exit code of a process ended by the guard.
constexpr int kForeignModuleExitCode = 3;

// Whether a file name in modules/ is one of the application's module files.
bool isApplicationModule(const std::string& fileName);

// Normal start: on the first foreign module file, logs it (level 1), flushes
// the log and ends the process with kForeignModuleExitCode. Returns when the
// directory is clean or cannot be read.
void guardModuleDirectory(const std::string& appDir);

// Installer form: deletes every foreign module file instead. Only entries
// directly in modules/ are touched: a symbolic link is removed itself, never
// its target, and a folder only when it is empty. Returns how many entries
// were deleted.
int purgeModuleDirectory(const std::string& appDir);

}  // namespace orx
