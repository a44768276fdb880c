// Where winport's notes about its devices go: one line each ("[waveout] ..."),
// such as a device given up or a setting of the virtual device that was not
// understood. Without a sink they are written to standard error; a host with
// a log of its own routes them there.
#pragma once

#include <winport/windows.h>

namespace winport {

// `line` has no line feed. Called on whatever thread notes something, never
// for two lines at once.
using NoteSink = void (*)(const char* line, void* context);

// Sends every later note to sink; null sends them to standard error again.
// Once this returns, the previous sink is not running and is not called again.
WINPORT_API_CPP void setNoteSink(NoteSink sink, void* context);

}  // namespace winport
