#pragma once
// The questions the project asks before it lets something go: unsaved edits
// before a quit, a new project or another one opened, and an autosave left
// by a run that ended without quitting. Each is a message box shown without
// blocking (the event loop goes on, so the command console and timers keep
// running); the answer arrives through a callback. Their object names start
// with "Trackdesk.Question" so that tests can find and answer them.

#include <QString>
#include <functional>

class QWidget;

namespace trackdesk {

enum class Answer { Save, Discard, Cancel, Yes, No };

// "Save the changes to <name>?" with Save, Don't save and Cancel.
void askToSaveChanges(QWidget* parent, const QString& projectName,
                      std::function<void(Answer)> then);
// "Restore the unsaved project <name>?" with Yes and No.
void askToRestore(QWidget* parent, const QString& projectName, const QString& savedAt,
                  std::function<void(Answer)> then);

// The question on show (its text), if any.
QString questionOnShow();
// Answers the question on show as a click on that button would; false when
// there is none or it has no such button.
bool answerQuestion(Answer answer);

}  // namespace trackdesk
