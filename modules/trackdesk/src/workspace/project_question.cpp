/*
 * Shows questions as message boxes and turns the button chosen into an Answer for a callback. Both
 * public ask functions go through ask(), which returns once the box is open; the callback runs
 * later, from the box's finished signal. No pointer to the open box is kept: questionBox() finds
 * it again among the top-level widgets, and answerQuestion() clicks its button, so an answer given
 * by code takes the same path as a user's.
 */
#include "project_question.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "texts.h"

namespace trackdesk {
namespace {

const QString kQuestionName = QStringLiteral("Trackdesk.Question");

// Together with answerOf() this maps answers to buttons and back, so a new Answer needs a case in
// both.
QMessageBox::StandardButton buttonOf(Answer answer) {
    switch (answer) {
        case Answer::Save:
            return QMessageBox::Save;
        case Answer::Discard:
            return QMessageBox::Discard;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
    }
    return QMessageBox::Cancel;
}

// Whatever is no known button, NoButton included, counts as Cancel, so an unexpected result never
// reads as leave to discard.
Answer answerOf(int button) {
    switch (button) {
        case QMessageBox::Save:
            return Answer::Save;
        case QMessageBox::Discard:
            return Answer::Discard;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

void ask(QWidget* parent, const QString& text, const QString& detail,
         QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault,
         std::function<void(Answer)> then) {
    auto* box = new QMessageBox(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                                buttons, parent);
    box->setObjectName(kQuestionName);
    box->setInformativeText(detail);
    box->setDefaultButton(byDefault);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The box is also the connection's context object: if its parent destroys it before it
    // finishes, the connection goes too and `then` never runs.
    QObject::connect(box, &QMessageBox::finished, box, [box, then = std::move(then)](int) {
        // The button clicked; closing the box some other way is Cancel (or No).
        QAbstractButton* clicked = box->clickedButton();
        const int button = clicked ? box->standardButton(clicked) : QMessageBox::NoButton;
        // Without this test a Yes/No box that ended with no button clicked would report Cancel, an
        // answer it does not offer.
        const bool yesNo = box->standardButtons().testFlag(QMessageBox::Yes);
        if (then) then(button == QMessageBox::NoButton && yesNo ? Answer::No : answerOf(button));
    });
    box->open();
}

// The visibility test skips a box that has been answered but not yet deleted, so one question
// cannot be answered twice.
QMessageBox* questionBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == kQuestionName && w->isVisible())
            if (auto* box = qobject_cast<QMessageBox*>(w)) return box;
    return nullptr;
}

}  // namespace

void askToSaveChanges(QWidget* parent, const QString& projectName,
                      std::function<void(Answer)> then) {
    ask(parent, translated("Save the changes to %1?", "ask_save_changes").arg(projectName),
        translated("Without saving, the edits since the last save are lost.", "ask_save_detail"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
        std::move(then));
}

void askToRestore(QWidget* parent, const QString& projectName, const QString& savedAt,
                  std::function<void(Answer)> then) {
    ask(parent, translated("Restore the unsaved project %1?", "ask_restore").arg(projectName),
        translated("The editor ended without saving it; the autosave is from %1.",
                   "ask_restore_detail")
            .arg(savedAt),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, std::move(then));
}

QString questionOnShow() {
    QMessageBox* box = questionBox();
    return box ? box->text() : QString();
}

bool answerQuestion(Answer answer) {
    QMessageBox* box = questionBox();
    // button() gives null for a button the box was not built with: Answer::Yes while the save
    // question is on show ends in false.
    QAbstractButton* button = box ? box->button(buttonOf(answer)) : nullptr;
    if (!button) return false;
    button->click();
    return true;
}

}  // namespace trackdesk
