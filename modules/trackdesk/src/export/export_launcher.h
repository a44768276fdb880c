#pragma once
// Opens File ▸ Export…: one dialog for the window, made on first use and
// shown again (with its last choices) after that. The project and the name
// to suggest are asked for when the dialog opens or starts.

#include <QPointer>
#include <QString>
#include <functional>

#include "export_dialog.h"

class QWidget;

namespace trackdesk {

class ExportLauncher {
public:
    // parent: the window the dialog belongs to (it is deleted with it).
    // suggestedFile: the name the dialog starts with the first time.
    ExportLauncher(QWidget* parent, std::function<ExportSnapshot()> snapshot,
                   std::function<QString()> suggestedFile);

    // Shows the dialog (raised, when it is open already).
    ExportDialog* show();
    // The dialog, null until it was first shown.
    ExportDialog* dialog() const { return dialog_; }

private:
    QWidget* parent_;
    std::function<ExportSnapshot()> snapshot_;
    std::function<QString()> suggestedFile_;
    QPointer<ExportDialog> dialog_;
};

}  // namespace trackdesk
