#pragma once

namespace orx {

// The start-up function: prepares the application, starts the module host,
// runs an installer command or loads the editor modules and runs the event
// loop. argc is reduced by QApplication, which removes the toolkit's own
// options. Returns the process exit code.
int orxMain(int& argc, char** argv);

}  // namespace orx
