#include "dock_toggle.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

namespace panelhub {
namespace {

// The dock once it is there; its visibility drives the entry's check from then on.
QDockWidget* findDock(QMainWindow* window, QAction* action, const QString& dockName) {
    auto* dock = window->findChild<QDockWidget*>(dockName);
    if (!dock) return nullptr;
    if (!action->property("dockBound").toBool()) {
        action->setProperty("dockBound", true);
        QAction* view = dock->toggleViewAction();
        QObject::connect(view, &QAction::toggled, action, &QAction::setChecked);
    }
    action->setChecked(!dock->isHidden());
    return dock;
}

}  // namespace

void bindDockToggle(QMainWindow* window, QAction* action, const QString& dockName) {
    action->setCheckable(true);
    QPointer<QMainWindow> owner(window);
    // Each use turns the dock the other way from how it is (the check may not
    // have seen it change yet when the entry is used through its key).
    QObject::connect(action, &QAction::triggered, action, [owner, action, dockName] {
        QDockWidget* dock = owner ? findDock(owner, action, dockName) : nullptr;
        if (!dock) {
            action->setChecked(false);
            return;
        }
        const bool show = dock->isHidden();
        dock->setVisible(show);
        if (show) dock->raise();
        action->setChecked(!dock->isHidden());
    });
    // Opening the menu shows the dock's state even before the entry was used.
    for (QWidget* menu : action->associatedWidgets())
        if (auto* m = qobject_cast<QMenu*>(menu))
            QObject::connect(m, &QMenu::aboutToShow, action, [owner, action, dockName] {
                if (owner) findDock(owner, action, dockName);
            });
}

}  // namespace panelhub
