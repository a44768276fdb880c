/*
 * Holds the open project's state and passes each change on to views and autosave. Edits, undo and
 * redo end in afterChange, while opening, restoring or starting a project ends in replaceEditor;
 * both bring playhead and selection in line with the project before emitting edited(). The dirty
 * state then decides whether the autosave timers run. The timers hand a snapshot to the writer's
 * thread, which calls back through this object's event queue to have used snapshots released.
 */
#include "project_session.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "autosave_store.h"
#include "autosave_writer.h"
#include "orxt/otio_file.h"
#include "texts.h"

namespace trackdesk {
namespace {

constexpr int kPeriodicAutosaveMs = 30 * 1000;
// Edits closer together than this are one burst: one autosave after the last.
constexpr int kBurstAutosaveMs = 1500;

}  // namespace

ProjectSession::ProjectSession(QObject* parent)
    : QObject(parent),
      editor_(std::make_unique<orxt::Editor>()),
      burstTimer_(new QTimer(this)),
      periodicTimer_(new QTimer(this)) {
    burstTimer_->setSingleShot(true);
    burstTimer_->setInterval(kBurstAutosaveMs);
    periodicTimer_->setInterval(kPeriodicAutosaveMs);
    connect(burstTimer_, &QTimer::timeout, this, &ProjectSession::writeAutosaveInBackground);
    connect(periodicTimer_, &QTimer::timeout, this, &ProjectSession::writeAutosaveInBackground);
    // The writer's thread only wakes this one, which releases the snapshots.
    autosave_ = std::make_unique<AutosaveWriter>([this] {
        QMetaObject::invokeMethod(
            this, [this] { autosave_->collect(); }, Qt::QueuedConnection);
    });
}

// Joins the writer's thread while this object still exists, since the writer's callback posts to
// it.
ProjectSession::~ProjectSession() { autosave_.reset(); }

const orxt::Project& ProjectSession::project() const { return editor_->project(); }

orxt::Editor& ProjectSession::editor() { return *editor_; }

const orxt::Editor& ProjectSession::editor() const { return *editor_; }

// Compares the history and the project before and after the change. Index and count alone could
// miss a change that leaves both numbers equal, so tracks and format are compared too. A failed
// change returns its status before any signal or autosave.
orxt::Status ProjectSession::edit(const std::function<orxt::Status(orxt::Editor&)>& change) {
    const size_t index = editor_->history().index();
    const size_t count = editor_->history().count();
    const orxt::Project before = editor_->project();
    orxt::Status status = change(*editor_);
    if (!status) return status;
    // An edit that changed nothing (a trim by zero) makes no step.
    const bool changed =
        editor_->history().index() != index || editor_->history().count() != count ||
        before.tracks != editor_->project().tracks || !(before.format == editor_->project().format);
    if (changed) afterChange();
    return status;
}

bool ProjectSession::undo() {
    if (!editor_->undo()) return false;
    afterChange();
    return true;
}

bool ProjectSession::redo() {
    if (!editor_->redo()) return false;
    afterChange();
    return true;
}

// The order matters: playhead and selection are corrected first, so that a slot on edited() never
// meets a frame past the end or a removed clip.
void ProjectSession::afterChange() {
    clampPlayhead();
    pruneSelection();
    emit edited();
    noteDirty();
    scheduleAutosave();
}

int64_t ProjectSession::playhead() const { return playhead_; }

void ProjectSession::setPlayhead(int64_t frame) {
    // The end itself is a valid position: a project of 300 frames takes 0 to 300.
    const int64_t clamped = std::clamp<int64_t>(frame, 0, project().durationFrames());
    if (clamped == playhead_) return;
    playhead_ = clamped;
    emit playheadMoved(playhead_);
}

// An edit can shorten the project under the playhead: at 500, with 300 frames left, it moves to
// 300.
void ProjectSession::clampPlayhead() {
    const int64_t clamped = std::clamp<int64_t>(playhead_, 0, project().durationFrames());
    if (clamped == playhead_) return;
    playhead_ = clamped;
    emit playheadMoved(playhead_);
}

const std::vector<orxt::ClipId>& ProjectSession::selection() const { return selection_; }

void ProjectSession::setSelection(std::vector<orxt::ClipId> clips) {
    // Order counts: the same clips in another order are a new selection and emit the signal.
    if (clips == selection_) return;
    selection_ = std::move(clips);
    emit selectionChanged();
}

// Clips an edit took out (or an undo took back) are no longer selected.
void ProjectSession::pruneSelection() {
    std::vector<orxt::ClipId> kept;
    for (orxt::ClipId id : selection_)
        if (project().clip(id)) kept.push_back(id);
    // The kept ids stay in order, so when no clip is gone the lists are equal and no signal goes
    // out.
    setSelection(std::move(kept));
}

QString ProjectSession::path() const { return path_; }

// Undoing back to the clean mark clears only the history's part; dirtyWithoutEdits_ holds until a
// save or another project.
bool ProjectSession::dirty() const { return dirtyWithoutEdits_ || !editor_->history().isClean(); }

void ProjectSession::noteDirty() {
    const bool now = dirty();
    // lastDirty_ is the state last announced, so a run of edits emits dirtyChanged once.
    if (now == lastDirty_) return;
    lastDirty_ = now;
    emit dirtyChanged(now);
}

QString ProjectSession::baseDir() const {
    return path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
}

QString ProjectSession::mediaFile(const orxt::Clip& clip) const {
    return orxt::mediaPath(clip.mediaUrl, baseDir());
}

void ProjectSession::replaceEditor(orxt::Project project, const QString& path, bool dirty) {
    editor_ = std::make_unique<orxt::Editor>(std::move(project));
    path_ = path;
    dirtyWithoutEdits_ = dirty;
    playhead_ = 0;
    selection_.clear();
    // All fields are set before the first signal, so slots see the new project with its own path,
    // playhead and selection.
    emit loaded();
    emit playheadMoved(0);
    emit selectionChanged();
    emit edited();
    noteDirty();
    if (dirty)
        scheduleAutosave();
    else
        periodicTimer_->stop();
}

orxt::Status ProjectSession::load(const QString& otioPath) {
    const QString absolute = QFileInfo(otioPath).absoluteFilePath();
    orxt::Result<orxt::Project> read = orxt::loadProject(absolute);
    // The file is read before anything is replaced, so a failed load leaves the current project
    // open.
    if (!read) return read.status();
    replaceEditor(std::move(read).value(), absolute, false);
    return orxt::Status::success();
}

orxt::Status ProjectSession::restore(const QString& autosaveFile, const QString& projectPath) {
    orxt::Result<orxt::Project> read = orxt::loadProject(autosaveFile);
    if (!read) return read.status();
    // The path is the project's, not the autosave's, so a later save() goes to the project file.
    // Passing true keeps the project dirty although its new history has no edits.
    replaceEditor(std::move(read).value(), projectPath, true);
    return orxt::Status::success();
}

void ProjectSession::newProject() { replaceEditor(orxt::Project(), QString(), false); }

void ProjectSession::adopt(orxt::Project project, bool dirty) {
    replaceEditor(std::move(project), QString(), dirty);
}

orxt::Status ProjectSession::save() {
    if (path_.isEmpty())
        return orxt::Status::failure(
            translated("The project has no file yet: choose one with Save As.", "save_needs_file"));
    return saveAs(path_);
}

orxt::Status ProjectSession::saveAs(const QString& otioPath) {
    if (otioPath.isEmpty())
        return orxt::Status::failure(
            translated("No file name to save the project as.", "save_no_name"));
    const QString absolute = QFileInfo(otioPath).absoluteFilePath();
    // Media named relative to the old folder keep pointing at the same files.
    const orxt::Project toWrite =
        absolute == path_ ? project() : withAbsoluteMedia(project(), baseDir());
    // On failure the path, the clean mark and the timers stay as they were, so the project remains
    // dirty and autosaves go on.
    if (orxt::Status status = orxt::saveProject(toWrite, absolute); !status) return status;
    path_ = absolute;
    editor_->history().setClean();
    dirtyWithoutEdits_ = false;
    periodicTimer_->stop();
    burstTimer_->stop();
    noteDirty();
    emit saved(path_);
    return orxt::Status::success();
}

// Starts no timer by itself: until a path is set scheduleAutosave does nothing, and the next
// change after that starts them.
void ProjectSession::setAutosavePath(const QString& path) { autosavePath_ = path; }

QString ProjectSession::autosavePath() const { return autosavePath_; }

void ProjectSession::setAutosaveIntervals(int periodicMs, int burstMs) {
    periodicTimer_->setInterval(periodicMs);
    burstTimer_->setInterval(burstMs);
}

void ProjectSession::removeAutosave() {
    burstTimer_->stop();
    periodicTimer_->stop();
    if (autosavePath_.isEmpty()) return;
    // Timers first, then the writer, then the files: a write still under way would otherwise
    // create the autosave again after its removal.
    autosave_->discardAndWait();
    removeAutosaveFiles(autosavePath_);
}

void ProjectSession::scheduleAutosave() {
    if (autosavePath_.isEmpty()) return;
    if (!dirty()) {
        // Back at the saved state: nothing to recover from a crash.
        burstTimer_->stop();
        periodicTimer_->stop();
        return;
    }
    // start() begins the burst's wait anew at each change, but the periodic timer is left running.
    // With the default intervals, edits one second apart keep putting off the burst autosave, and
    // the periodic one still comes after 30 seconds.
    burstTimer_->start();
    if (!periodicTimer_->isActive()) periodicTimer_->start();
}

void ProjectSession::writeAutosaveInBackground() {
    // Checked again when a timer fires, since the project may have become clean after the timer
    // was started.
    if (autosavePath_.isEmpty() || !dirty()) return;
    autosave_->write(withAbsoluteMedia(project(), baseDir()), autosavePath_, path_);
}

// Unlike the timers' write, this one does not ask whether the project is dirty, so a project
// without unsaved edits gets a file too. It blocks the caller until the writer has finished this
// ticket.
QString ProjectSession::writeAutosaveNow() {
    if (autosavePath_.isEmpty()) return QString();
    const uint64_t ticket =
        autosave_->write(withAbsoluteMedia(project(), baseDir()), autosavePath_, path_);
    if (orxt::Status status = autosave_->waitFor(ticket); !status) return QString();
    return autosavePath_;
}

}  // namespace trackdesk
