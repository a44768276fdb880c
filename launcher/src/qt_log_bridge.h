#pragma once
// Qt's debug output (qDebug, qWarning, …) goes into the module host's log
// instead of the terminal. Lines written before the host is up wait in a
// short queue and follow once it is; with the host's console logging on they
// reach the terminal through the log like every other line.

namespace orx {

// Installs the handler; call before anything that may print.
void installQtLogBridge();
// Writes the lines that waited for the host; call once it is initialised.
void flushEarlyQtMessages();

}  // namespace orx
