#pragma once
// The project under edit, shared by every view of the editor (the timeline,
// the project monitor, the export dialog, subtitles, dubbing): the
// orxt::Editor with its history, the project's file and whether it has
// unsaved edits, the playhead and the selected clips. Lives on the GUI
// thread; only the autosave's writing runs on a thread of its own.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "orxt/editor.h"
#include "orxt/project.h"
#include "orxt/status.h"

class QTimer;

namespace trackdesk {

class AutosaveWriter;

class ProjectSession : public QObject {
    Q_OBJECT
public:
    explicit ProjectSession(QObject* parent = nullptr);
    ~ProjectSession() override;

    const orxt::Project& project() const;
    orxt::Editor& editor();  // read-only use; edits go through edit()
    const orxt::Editor& editor() const;
    // Runs one edit on the editor; on success emits edited() (and schedules
    // the autosave); the Status says why not otherwise (the caller shows it
    // in the status bar).
    orxt::Status edit(const std::function<orxt::Status(orxt::Editor&)>& change);
    bool undo();  // emits edited() when something changed
    bool redo();
    // The playhead in project frames (0 … durationFrames()); clamped.
    int64_t playhead() const;
    void setPlayhead(int64_t frame);  // emits playheadMoved(frame) on change
    // Selected clips (ids of orxt::Clip); setSelection emits selectionChanged().
    const std::vector<orxt::ClipId>& selection() const;
    void setSelection(std::vector<orxt::ClipId> clips);
    // The project's file ("" until saved), whether it has unsaved edits, and
    // the folder relative media paths are resolved from (the file's folder).
    QString path() const;
    bool dirty() const;
    QString baseDir() const;
    orxt::Status load(const QString& otioPath);  // emits loaded() and edited()
    orxt::Status save();                         // to path(); atomic (temp + rename)
    orxt::Status saveAs(const QString& otioPath);
    // Writes the autosave now (off the GUI thread) and returns its path, for
    // the export dialog that hands a file to orxrender; empty when it could
    // not be written.
    QString writeAutosaveNow();

    // An empty project with no file (File > New); emits loaded() and edited().
    void newProject();
    // Takes a project built elsewhere (a movie opened as a one-clip project)
    // as a new one with no file yet; emits loaded() and edited().
    void adopt(orxt::Project project, bool dirty);
    // Opens an autosave a crashed run left as the project it was a copy of
    // (`projectPath`, empty for one never saved), with its edits unsaved.
    orxt::Status restore(const QString& autosaveFile, const QString& projectPath);
    // The local file of a clip's media, relative paths taken from baseDir().
    QString mediaFile(const orxt::Clip& clip) const;

    // Where the autosave goes (a file in the configuration folder); none
    // until set. A clean quit calls removeAutosave().
    void setAutosavePath(const QString& path);
    QString autosavePath() const;
    void removeAutosave();
    // The milliseconds between autosaves while there are unsaved edits
    // (30 s), and how long edits must pause before one is written (a burst).
    void setAutosaveIntervals(int periodicMs, int burstMs);
    // Hands a copy of the project to the autosave's thread and returns at
    // once (what the timers do); nothing while there are no unsaved edits.
    void writeAutosaveInBackground();

signals:
    void edited();  // the project changed: an edit, undo, redo, load or new
    void loaded();  // a different project is open
    void playheadMoved(int64_t frame);
    void selectionChanged();
    void saved(const QString& path);
    // The dirty state changed (the window's title shows it).
    void dirtyChanged(bool dirty);

private:
    void afterChange();
    void replaceEditor(orxt::Project project, const QString& path, bool dirty);
    void clampPlayhead();
    void pruneSelection();
    void noteDirty();
    void scheduleAutosave();

    std::unique_ptr<orxt::Editor> editor_;
    QString path_;
    int64_t playhead_ = 0;
    std::vector<orxt::ClipId> selection_;
    // Unsaved although the history is at its clean mark (a movie opened as a
    // project, an autosave restored).
    bool dirtyWithoutEdits_ = false;
    bool lastDirty_ = false;
    QString autosavePath_;
    std::unique_ptr<AutosaveWriter> autosave_;
    QTimer* burstTimer_ = nullptr;
    QTimer* periodicTimer_ = nullptr;
};

}  // namespace trackdesk
