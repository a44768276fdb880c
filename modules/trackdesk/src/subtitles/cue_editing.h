#pragma once
// Subtitle cues edited on the timeline screen: a double-click on a cue opens
// its text in place (Enter keeps it, Shift+Enter starts a new line, Escape
// gives up), one on an empty stretch of a subtitle track adds a cue there
// (two seconds, or up to the next cue) and opens it, and one on a subtitle
// track's header opens its style dialog. Splits, trims and moves are the
// timeline's own clip edits.
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <cstdint>
#include <optional>

#include "orxt/project.h"

namespace trackdesk {

class TimelineView;

class CueEditing : public QObject {
    Q_OBJECT
public:
    // Watches the view (and lives as its child).
    explicit CueEditing(TimelineView* view);

    // Opens the cue's text in place; false when it is no cue on screen.
    bool editCue(orxt::ClipId cue);
    // The editor open now, if any (for tests).
    QPlainTextEdit* openEditor() const { return editor_; }
    // Keeps or drops what the editor holds.
    void finish(bool keep);

    static constexpr int64_t kNewCueMs = 2000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool doubleClicked(QPointF at);
    std::optional<orxt::ClipId> addCueAt(size_t track, int64_t frame);

    TimelineView* view_;
    QPointer<QPlainTextEdit> editor_;
    orxt::ClipId editing_ = 0;
};

}  // namespace trackdesk
