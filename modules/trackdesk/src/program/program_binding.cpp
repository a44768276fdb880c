/*
 * Creates the monitor, hands it to the workspace and connects it with the session both ways. A
 * move made in the monitor goes to setPlayhead() and may come back as showFrame(), which sends no
 * positionChanged, so the two cannot keep calling each other.
 */
#include "program_binding.h"

#include <QStatusBar>

#include "program_monitor.h"
#include "project_session.h"
#include "transform_overlay.h"
#include "workspace.h"

namespace trackdesk {

ProgramMonitor* bindProgramMonitor(Workspace* workspace) {
    auto* monitor = new ProgramMonitor(workspace);
    ProjectSession* session = workspace->session();
    workspace->setProgramMonitor(monitor);
    QObject::connect(session, &ProjectSession::edited, monitor, [monitor, session] {
        // The project goes first, because showFrame() limits the frame to the length of the
        // project the monitor holds.
        monitor->setProject(session->project(), session->baseDir());
        monitor->showFrame(session->playhead());
    });
    QObject::connect(session, &ProjectSession::playheadMoved, monitor,
                     [monitor](int64_t frame) { monitor->showFrame(frame); });
    QObject::connect(monitor, &ProgramMonitor::positionChanged, session,
                     [session](int64_t frame) { session->setPlayhead(frame); });
    QObject::connect(monitor, &ProgramMonitor::statusChanged, workspace,
                     [workspace](const QString& text) {
                         if (QStatusBar* bar = workspace->statusBar()) bar->showMessage(text);
                     });
    // The connections above only bring later changes, so the session's present state is handed
    // over once by hand.
    monitor->setProject(session->project(), session->baseDir());
    monitor->showFrame(session->playhead());
    auto* handles = new TransformOverlay(session, monitor);
    if (QStatusBar* bar = workspace->statusBar())
        QObject::connect(handles, &TransformOverlay::statusMessage, bar,
                         [bar](const QString& text) { bar->showMessage(text, 5000); });
    return monitor;
}

}  // namespace trackdesk
