/*
 * Lets the user pick a text encoding by showing how the file reads in each candidate. Rows of the
 * list and entries of choices_ share one index, so the current row decides both the preview and
 * what chosen() returns. askWith() wraps the dialog in a callback that gives the choice, or
 * nothing when the user cancels.
 */
#include "encoding_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace trackdesk {

EncodingDialog::EncodingDialog(const QString& file, std::vector<EncodingChoice> choices,
                               QWidget* parent)
    : QDialog(parent), choices_(std::move(choices)) {
    setObjectName(QStringLiteral("subtitleEncodingDialog"));
    setWindowTitle(tr("Which encoding?"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        tr("The encoding of %1 could not be told for sure. Choose the one whose text reads "
           "right:")
            .arg(QFileInfo(file).fileName()),
        this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("encodings"));
    for (const EncodingChoice& c : choices_) list_->addItem(c.name);
    layout->addWidget(list_);
    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName(QStringLiteral("encodingPreview"));
    preview_->setReadOnly(true);
    layout->addWidget(preview_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item.
        if (row >= 0 && row < int(choices_.size())) preview_->setPlainText(choices_[row].preview);
    });
    // Comes after the connect, so that selecting the first row also fills the preview.
    choose(0);
}

void EncodingDialog::choose(int row) { list_->setCurrentRow(row); }

orxt::TextEncoding EncodingDialog::chosen() const {
    const int row = list_->currentRow();
    // With no current row, UTF-8 is the answer.
    if (row < 0 || row >= int(choices_.size())) return orxt::TextEncoding::Utf8;
    return choices_[size_t(row)].encoding;
}

EncodingQuestion EncodingDialog::askWith(QWidget* parent) {
    // The callback holds the parent as a plain pointer, so a parent given here has to outlive it.
    return
        [parent](const QString& file,
                 const std::vector<EncodingChoice>& choices) -> std::optional<orxt::TextEncoding> {
            // With nothing to choose from, no dialog opens and the answer is the same as for a
            // cancel.
            if (choices.empty()) return std::nullopt;
            EncodingDialog dialog(file, choices, parent);
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            return dialog.chosen();
        };
}

}  // namespace trackdesk
