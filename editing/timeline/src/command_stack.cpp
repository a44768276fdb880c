/*
 * Keeps undo steps as pairs of whole projects, before and after, with index_ counting the steps
 * now applied. Undo hands back the `before` of the last applied step, redo the `after` of the next
 * one. A push drops the undone steps and may fold into the last step when both share a merge key.
 */
#include "orxt/command_stack.h"

namespace orxt {

void CommandStack::push(Command command) {
    if (index_ < commands_.size()) {
        commands_.erase(commands_.begin() + static_cast<std::ptrdiff_t>(index_), commands_.end());
        // The saved state was among the steps undone and now dropped.
        if (clean_ && *clean_ > index_) clean_.reset();
        mergeOpen_ = false;
    }
    // Undo, redo and clear end merging, so the next drag starts a step of its own.
    const bool merges = mergeOpen_ && index_ > 0 && !command.mergeKey.isEmpty() &&
                        commands_.back().mergeKey == command.mergeKey;
    if (merges) {
        // Saved in the middle of the drag: that state is gone once merged.
        if (clean_ && *clean_ == index_) clean_.reset();
        // `before` and the text stay those of the first merged step.
        commands_.back().after = std::move(command.after);
        return;
    }
    mergeOpen_ = !command.mergeKey.isEmpty();
    commands_.push_back(std::move(command));
    index_ = commands_.size();
}

// The pointer reaches into commands_, so it holds only until the next push or clear.
const Project* CommandStack::undo() {
    if (!canUndo()) return nullptr;
    mergeOpen_ = false;
    --index_;
    return &commands_[index_].before;
}

const Project* CommandStack::redo() {
    if (!canRedo()) return nullptr;
    mergeOpen_ = false;
    ++index_;
    return &commands_[index_ - 1].after;
}

QString CommandStack::undoText() const {
    return canUndo() ? commands_[index_ - 1].text : QString();
}

QString CommandStack::redoText() const { return canRedo() ? commands_[index_].text : QString(); }

void CommandStack::setClean() { clean_ = index_; }

void CommandStack::clear() {
    commands_.clear();
    index_ = 0;
    clean_ = 0;
    mergeOpen_ = false;
}

}  // namespace orxt
