/*
 * Carries out the project commands (open, new, save, append, drop, restore, close) and reports
 * their results in the status bar. The project lives in the workspace's session, which these
 * methods load, edit and save. Opening, starting anew and closing pass through unlessCancelled,
 * which asks about unsaved edits; asking_ is shared with the autosave offer, so one question
 * stands at a time. A movie opened over an empty project without a path waits in toAdopt_ and
 * becomes a project once the source view reports it.
 */
#include "project_actions.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QStatusBar>

#include "autosave_store.h"
#include "editor_widget.h"
#include "media_probe.h"
#include "mh/interface.h"
#include "project_question.h"
#include "project_session.h"
#include "texts.h"
#include "workspace.h"

MH_DECLARE_SLOT();

namespace trackdesk {
namespace {

// Any item counts as content, not only clips; tracks without items do not.
bool projectIsEmpty(const orxt::Project& project) {
    for (const auto& track : project.tracks)
        if (!track->items.empty()) return false;
    return true;
}

// The files of the project's clips that are not there (each once).
QStringList missingMedia(const ProjectSession& session) {
    QStringList missing;
    for (const auto& track : session.project().tracks)
        for (const orxt::Item& item : track->items) {
            const auto* clip = std::get_if<orxt::Clip>(&item);
            if (!clip || clip->mediaUrl.isEmpty()) continue;
            const QString file = session.mediaFile(*clip);
            // The list is asked before the disk, so a file already found missing is not looked up
            // again for the next clip.
            if (!missing.contains(file) && !QFileInfo::exists(file)) missing << file;
        }
    return missing;
}

QString fileNames(const QStringList& paths) {
    QStringList names;
    for (const QString& p : paths) names << QFileInfo(p).fileName();
    return names.join(QStringLiteral(", "));
}

}  // namespace

ProjectActions::ProjectActions(Workspace* workspace, QWidget* window)
    : QObject(workspace), workspace_(workspace), window_(window) {
    // The filter sees the window's close event before the window does, which lets eventFilter hold
    // it back.
    if (window) window->installEventFilter(this);
    connect(workspace->sourceView(), &EditorWidget::movieChanged, this,
            &ProjectActions::adoptMovie);
    connect(workspace->sourceView(), &EditorWidget::appendRequested, this,
            &ProjectActions::appendSource);
}

bool ProjectActions::isProjectFile(const QString& path) {
    // Goes by the ending of the name alone, so the file need not exist: FILM.OTIO counts as a
    // project.
    return path.endsWith(QLatin1String(".otio"), Qt::CaseInsensitive);
}

void ProjectActions::say(const QString& text) {
    lastMessage_ = text;
    if (QStatusBar* bar = workspace_->statusBar()) bar->showMessage(text);
}

QString ProjectActions::projectName() const {
    const QString path = workspace_->session()->path();
    return path.isEmpty() ? translated("the new project", "untitled_project")
                          : QFileInfo(path).fileName();
}

void ProjectActions::unlessCancelled(std::function<void()> next) {
    // Without unsaved edits next runs at once, inside this call; after a question it runs later
    // from the event loop. Whatever depends on the outcome therefore belongs in next, not after
    // the call.
    if (!workspace_->session()->dirty()) return next();
    if (asking_) return;  // one question at a time
    asking_ = true;
    askToSaveChanges(window_ ? window_.data() : workspace_, projectName(),
                     [this, next = std::move(next)](Answer answer) {
                         asking_ = false;
                         if (answer == Answer::Cancel) return;
                         // A failed save, or a file dialog closed without a name, works like
                         // Cancel: next does not run and the project stays open.
                         if (answer == Answer::Save && !save()) return;
                         // After the question has gone: `next` may close the
                         // window the question belongs to.
                         QMetaObject::invokeMethod(this, next, Qt::QueuedConnection);
                     });
}

// A project file replaces the project in the session, so unsaved edits are asked about first. A
// movie goes to the source view and is adopted only over a project that has neither path nor
// items.
void ProjectActions::open(const QString& path) {
    if (isProjectFile(path))
        unlessCancelled([this, path] { openProject(path); });
    else
        openMovie(path);
}

void ProjectActions::openProject(const QString& path) {
    ProjectSession* session = workspace_->session();
    const orxt::Status status = session->load(path);
    if (!status) {
        MH_LOG(2, "project not opened: %s", status.message().toUtf8().constData());
        say(translated("Cannot open the project: %1", "err_open_project").arg(status.message()));
        return;
    }
    MH_LOG(4, "project opened: %s", path.toUtf8().constData());
    workspace_->showPreview(Workspace::Preview::Project);
    // Missing files do not stop the opening; they are only named in the message.
    const QStringList missing = missingMedia(*session);
    if (missing.isEmpty())
        say(translated("Opened the project %1", "opened_project").arg(QFileInfo(path).fileName()));
    else
        say(translated("Opened the project %1; files not found, their clips are offline: %2",
                       "opened_project_offline")
                .arg(QFileInfo(path).fileName(), fileNames(missing)));
}

void ProjectActions::openMovie(const QString& path) {
    ProjectSession* session = workspace_->session();
    // Set before loadMovie, so that it is in place however soon movieChanged arrives. An empty
    // string means the movie is only shown, and it also replaces an earlier movie still waiting to
    // be adopted.
    toAdopt_ = session->path().isEmpty() && projectIsEmpty(session->project()) ? path : QString();
    workspace_->sourceView()->loadMovie(path);
    workspace_->showPreview(Workspace::Preview::Source);
}

void ProjectActions::adoptMovie(const QString& path) {
    // Taken and cleared first, so a movie is adopted at most once per opening, whatever the checks
    // below decide.
    const QString movie = toAdopt_;
    toAdopt_.clear();
    // The source view says why a movie does not open (path empty).
    ProjectSession* session = workspace_->session();
    // The project is checked again, since it may have gained a path or items while the movie was
    // loading. A report for any other path than the awaited one is passed over.
    if (movie.isEmpty() || path != movie || !session->path().isEmpty() ||
        !projectIsEmpty(session->project()))
        return;
    const orxt::Result<orxt::MediaInfo> media = probeMedia(movie);
    orxt::Editor editor;
    // The clip is added in an editor of its own, so a failed probe or a refused clip leaves the
    // session's project untouched.
    const orxt::Status status = media ? editor.addClips({media.value()}) : media.status();
    if (!status) {
        MH_LOG(2, "movie not made a project: %s", status.message().toUtf8().constData());
        return;
    }
    session->adopt(editor.project(), false);
    emit movieAdopted(movie);
}

void ProjectActions::offerLeftAutosaves(const QString& folder) {
    const std::vector<LeftAutosave> left = leftAutosaves(folder);
    if (left.empty() || asking_) return;
    const LeftAutosave autosave = left.front();
    const QString name = autosave.projectPath.isEmpty()
                             ? translated("the new project", "untitled_project")
                             : QFileInfo(autosave.projectPath).fileName();
    asking_ = true;
    askToRestore(
        window_ ? window_.data() : workspace_, name,
        QLocale().toString(autosave.savedAt, QLocale::ShortFormat),
        [this, autosave, folder](Answer answer) {
            asking_ = false;
            if (answer == Answer::Yes) {
                const orxt::Status status =
                    workspace_->session()->restore(autosave.file, autosave.projectPath);
                if (status) {
                    MH_LOG(4, "autosave restored: %s", autosave.file.toUtf8().constData());
                    workspace_->showPreview(Workspace::Preview::Project);
                    say(translated("Restored the unsaved project", "restored_project"));
                } else {
                    say(translated("Cannot restore the unsaved project: %1", "err_restore_project")
                            .arg(status.message()));
                }
            }
            removeAutosaveFiles(autosave.file);
            // Queued, so the next offer starts after this answer has been dealt with.
            QMetaObject::invokeMethod(
                this, [this, folder] { offerLeftAutosaves(folder); }, Qt::QueuedConnection);
        });
}

void ProjectActions::appendSource(const QString& path, int markInMs, int markOutMs) {
    orxt::Result<orxt::MediaInfo> media = probeMedia(path);
    orxt::Status status = media.status();
    // A file that cannot be probed and an edit that is refused both end up in status and share one
    // message below.
    if (media) {
        // A rate of 1000 a second lets milliseconds be used as they are: a mark of 2500 stands for
        // 2.5 s. A negative mark means none, and the probed value is then left alone.
        const orxt::Rate ms{1000, 1};
        if (markInMs >= 0) media->markIn = orxt::RationalTime{markInMs, ms};
        if (markOutMs >= 0) media->markOut = orxt::RationalTime{markOutMs, ms};
        status = workspace_->session()->edit(
            [&](orxt::Editor& e) { return e.addClips({media.value()}); });
    }
    if (status)
        say(translated("Added %1 to the end of the project", "appended")
                .arg(QFileInfo(path).fileName()));
    else
        say(translated("Not added to the project: %1", "err_append").arg(status.message()));
}

bool ProjectActions::projectOpen() const {
    const ProjectSession* session = workspace_->session();
    // A movie opened on its own is a one-clip project too, but neither saved
    // nor edited: a file dropped then opens in the Source view, as before.
    return !session->path().isEmpty() || session->dirty();
}

bool ProjectActions::addDroppedFiles(const QStringList& files) {
    // False leaves the drop to the caller. The first file decides here, so a project in front is
    // left to the caller as well. Past this line the drop counts as handled and the result is
    // true, even when every file is refused.
    if (files.isEmpty() || !projectOpen() || isProjectFile(files.front())) return false;
    std::vector<orxt::MediaInfo> media;
    QStringList added, refused;
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (isProjectFile(file)) {
            refused << translated("%1 is a project, not a movie, sound or picture file",
                                  "err_drop_project")
                           .arg(name);
            continue;
        }
        orxt::Result<orxt::MediaInfo> probed = probeMedia(file);
        if (!probed) {
            refused << probed.message();
            continue;
        }
        media.push_back(probed.value());
        added << name;
    }
    QStringList said;
    if (!media.empty()) {
        // The accepted files go in with a single edit, so one status answers for all of them.
        const orxt::Status status =
            workspace_->session()->edit([&](orxt::Editor& e) { return e.addClips(media); });
        if (status)
            said << translated("Added %1 to the end of the project", "appended")
                        .arg(added.join(QStringLiteral(", ")));
        else
            refused.prepend(status.message());
    }
    for (const QString& why : refused)
        said << translated("Not added to the project: %1", "err_append").arg(why);
    // Dropping a.mp4 and b.otio, in that order, gives two parts when the edit succeeds: a.mp4 was
    // added, and b.otio was refused as a project.
    say(said.join(QStringLiteral("; ")));
    return true;
}

void ProjectActions::newProject() {
    unlessCancelled([this] {
        workspace_->session()->newProject();
        say(translated("New project", "new_project"));
    });
}

bool ProjectActions::save() {
    ProjectSession* session = workspace_->session();
    if (session->path().isEmpty()) return saveAs(QString());
    // saveAs recognises the session's own path and then calls the session's save, so messages and
    // logging are shared.
    return saveAs(session->path());
}

bool ProjectActions::saveAs(const QString& path) {
    ProjectSession* session = workspace_->session();
    QString target = path;
    if (target.isEmpty()) {
        const QString folder = session->path().isEmpty() ? QString() : session->baseDir();
        target = QFileDialog::getSaveFileName(window_ ? window_.data() : workspace_,
                                              translated("Save the project", "save_title"), folder,
                                              translated("Projects (*.otio)", "save_filter"));
        // Closing the dialog is not an error, so nothing is said, but false tells unlessCancelled
        // not to go on.
        if (target.isEmpty()) return false;
        if (!isProjectFile(target)) target += QStringLiteral(".otio");
    }
    const orxt::Status status =
        target == session->path() ? session->save() : session->saveAs(target);
    if (!status) {
        MH_LOG(2, "project not saved: %s", status.message().toUtf8().constData());
        say(translated("The project was not saved: %1", "err_save_project").arg(status.message()));
        return false;
    }
    say(translated("Saved %1", "saved_project").arg(QFileInfo(session->path()).fileName()));
    return true;
}

// Closing the window with unsaved edits asks first; the close goes on once
// they are saved or let go.
bool ProjectActions::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Close) return false;
    // closeAllowed_ is needed when the edits were let go: the project is then still dirty, and the
    // second close would ask again.
    if (closeAllowed_ || !workspace_->session()->dirty()) return false;
    // Ignoring the event keeps the window open, and returning true keeps the window from handling
    // it. If the answer allows it, close() sends a new event, which the check above lets through.
    event->ignore();
    unlessCancelled([this] {
        closeAllowed_ = true;
        if (window_) window_->close();
    });
    return true;
}

}  // namespace trackdesk
