/*
 * Creates the export dialog on the first request and reuses it afterwards. If the parent deletes
 * the dialog, the QPointer becomes null and the next request makes a new one.
 */
#include "export_launcher.h"

namespace trackdesk {

ExportLauncher::ExportLauncher(QWidget* parent, std::function<ExportSnapshot()> snapshot,
                               std::function<QString()> suggestedFile)
    : parent_(parent), snapshot_(std::move(snapshot)), suggestedFile_(std::move(suggestedFile)) {}

ExportDialog* ExportLauncher::show() {
    if (!dialog_)
        dialog_ =
            new ExportDialog(snapshot_, suggestedFile_ ? suggestedFile_() : QString(), parent_);
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    return dialog_;
}

}  // namespace trackdesk
