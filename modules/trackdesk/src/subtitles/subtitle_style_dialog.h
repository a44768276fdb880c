#pragma once
// The style of a subtitle track: font, size, colours, outline, background
// box, position and line spacing, with a preview drawn by the renderer's own
// text painter at the project's frame size, so it looks as the export will.
#include <QDialog>
#include <QSize>

#include "orxt/project.h"

class QCheckBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace trackdesk {

class SubtitleStyleDialog : public QDialog {
    Q_OBJECT
public:
    SubtitleStyleDialog(const orxt::SubtitleStyle& style, QSize frame, QWidget* parent = nullptr);

    orxt::SubtitleStyle style() const;
    void setStyle(const orxt::SubtitleStyle& style);
    // The preview as last drawn.
    QImage preview() const;

signals:
    // Each change, for the project monitor to show at once.
    void styleChanged(const orxt::SubtitleStyle& style);

private:
    QPushButton* colourButton(const QString& objectName);
    void pickColour(QPushButton* button);
    void refresh();

    QSize frame_;
    QFontComboBox* font_;
    QSpinBox* size_;
    QPushButton* colour_;
    QPushButton* outlineColour_;
    QSpinBox* outline_;
    QCheckBox* box_;
    QPushButton* boxColour_;
    QSpinBox* padding_;
    QSpinBox* centerX_;
    QSpinBox* bottomY_;
    QSpinBox* spacing_;
    QLabel* preview_;
    bool filling_ = false;
};

}  // namespace trackdesk
