#pragma once
// What the File menu and the "loadProject" command do with the project:
// open a file (an .otio as the project; a movie in the Source view, and as a
// one-clip project while the project is empty), start a new project, save,
// Save As, and ask about unsaved edits before a quit, a new project or
// another project takes the place of the one open. Outcomes and failures
// go to the workspace's status bar.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "orxt/editor.h"

namespace trackdesk {

class Workspace;

class ProjectActions : public QObject {
    Q_OBJECT
public:
    // window: the main window (dialogs are its children, its close is
    // watched); may be the workspace itself.
    ProjectActions(Workspace* workspace, QWidget* window);

    // A project file, or a movie.
    void open(const QString& path);
    // Files dropped on the window. With a project open (saved, or edited since
    // it was new) they are appended to its end in the order given, as one undo
    // step, and so join the media panel; one that is no movie, sound or
    // picture is left out with a message. False when no project is open (or
    // the first file is a project): the caller opens the first as Open does.
    bool addDroppedFiles(const QStringList& files);
    bool projectOpen() const;
    void newProject();
    // Save: to the project's file, else as Save As. Save As: to `path`, or
    // to the file a dialog asks for when empty. false when not saved (the
    // status bar says why, or the dialog was cancelled).
    bool save();
    bool saveAs(const QString& path);

    // Offers, one after the other, the autosaves that runs which did not
    // quit left in the folder; each is restored or removed as answered.
    void offerLeftAutosaves(const QString& folder);

    static bool isProjectFile(const QString& path);
    // What the status bar said last (for tests).
    QString lastMessage() const { return lastMessage_; }

signals:
    // A movie opened as a one-clip project.
    void movieAdopted(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs `next` at once when nothing is unsaved, else after the user chose
    // to save (and it was saved) or to discard the edits.
    void unlessCancelled(std::function<void()> next);
    void openProject(const QString& path);
    void openMovie(const QString& path);
    // Once the Source view has opened the movie (its facts then cost
    // nothing), it becomes the project if that is still empty.
    void adoptMovie(const QString& path);
    // "A" in the Source view: the movie between its marks (ms, -1: none) at
    // the end of the project.
    void appendSource(const QString& path, int markInMs, int markOutMs);
    void say(const QString& text);
    QString projectName() const;

    Workspace* workspace_;
    QPointer<QWidget> window_;
    bool closeAllowed_ = false;
    bool asking_ = false;
    QString lastMessage_;
    // The movie to make the project of once the Source view has it open.
    QString toAdopt_;
};

}  // namespace trackdesk
