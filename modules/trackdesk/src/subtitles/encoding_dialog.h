#pragma once
// Asks which encoding a subtitle file is in when detection is unsure: each
// candidate with the start of the file as it would read, the detected one
// first and chosen.
#include <QDialog>
#include <optional>
#include <vector>

#include "subtitle_import.h"

class QListWidget;
class QPlainTextEdit;

namespace trackdesk {

class EncodingDialog : public QDialog {
    Q_OBJECT
public:
    EncodingDialog(const QString& file, std::vector<EncodingChoice> choices,
                   QWidget* parent = nullptr);
    orxt::TextEncoding chosen() const;
    // Selects a choice by its row (for tests and keys).
    void choose(int row);

    // The question as importSubtitles asks it, answered by this dialog.
    static EncodingQuestion askWith(QWidget* parent);

private:
    std::vector<EncodingChoice> choices_;
    QListWidget* list_;
    QPlainTextEdit* preview_;
};

}  // namespace trackdesk
