#pragma once
// A checkable menu entry that shows and hides a dock another module puts on
// the window later (found by its object name when the entry is used). It stays
// checked while the dock is on show, however the dock was opened or closed
// (its own close button, the menu bar's context menu).

#include <QString>

class QAction;
class QMainWindow;

namespace panelhub {

// Binds `action` (made checkable) to the window's dock named `dockName`.
void bindDockToggle(QMainWindow* window, QAction* action, const QString& dockName);

}  // namespace panelhub
