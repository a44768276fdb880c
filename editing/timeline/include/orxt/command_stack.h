#pragma once
// The history of edits: every step keeps the project before and after it
// (sharing the tracks it did not touch), so undo and redo restore exactly
// what was there. Unlimited depth. A step pushed with the merge key of the
// step on top (the same edge dragged on, frame after frame) joins it until
// closeMerge() (the drag ended). A clean mark records the step the project
// was saved at.

#include <QString>
#include <vector>

#include "orxt/project.h"

namespace orxt {

struct Command {
    QString text;      // for the Edit menu: "Split", "Trim in", ...
    QString mergeKey;  // empty: never merges
    Project before;
    Project after;
};

class CommandStack {
public:
    void push(Command command);
    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < commands_.size(); }
    // The project to show after undoing or redoing one step; null if none.
    const Project* undo();
    const Project* redo();
    QString undoText() const;
    QString redoText() const;
    size_t count() const { return commands_.size(); }
    size_t index() const { return index_; }

    // The next push starts a step of its own.
    void closeMerge() { mergeOpen_ = false; }
    void setClean();
    bool isClean() const { return clean_ && *clean_ == index_; }
    void clear();

private:
    std::vector<Command> commands_;
    size_t index_ = 0;  // steps done; commands_[index_ - 1] is the last one
    std::optional<size_t> clean_{0};
    bool mergeOpen_ = false;
};

}  // namespace orxt
