#pragma once
// The command console's commands for File ▸ Export…:
//   "trackdesk.export"        shows the export dialog (the menu entry invokes it)
//   "trackdesk.exportDialog"  state -> "key=value" texts (ExportDialog::state)
//                             preset <name> | file <path> | smart 1|0
//                             start (Export pressed) | replace yes|no (the
//                             question answered) | cancel (Cancel or Close pressed)
//                             grab <png path> (the dialog's picture)
// Both answer an empty list off the GUI thread, and the second one while no
// dialog was shown.

#include <functional>

namespace mh {
class Commands;
struct Interface;
}  // namespace mh

namespace trackdesk {

class ExportLauncher;

// launcher: the window's, null while there is none.
void addExportCommands(mh::Commands* commands, std::function<ExportLauncher*()> launcher);
void removeExportCommands(mh::Interface* host);

}  // namespace trackdesk
