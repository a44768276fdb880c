/*
 * Edits a subtitle style through a form whose widgets are the only store of the values. Setting a
 * style fills the widgets, and reading one collects them again. Each change by the user ends in
 * refresh(), which builds the style anew, redraws the preview and announces it with styleChanged.
 * While a whole style is being filled in, a flag holds those refreshes back so that just one
 * follows at the end.
 */
#include "subtitle_style_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "render/subtitle_preview.h"

namespace trackdesk {

namespace {

// Colours are kept as "#AARRGGBB" on the button, the form the style stores.
const char* const kColour = "colour";

QString colourOf(const QPushButton* button) { return button->property(kColour).toString(); }

// The property is the value read back later; text and background only show it. The label is black
// on light colours and white on dark ones: "#FFFFFFFF" has lightness 255 and gets black. Alpha
// plays no part in that choice.
void showColour(QPushButton* button, const QString& argb) {
    button->setProperty(kColour, argb);
    const QColor c(argb);
    button->setText(argb);
    button->setStyleSheet(QStringLiteral("background-color: rgba(%1,%2,%3,%4); color: %5")
                              .arg(c.red())
                              .arg(c.green())
                              .arg(c.blue())
                              .arg(c.alpha())
                              .arg(c.lightness() > 128 ? "black" : "white"));
}

// The range also bounds values set from code: a style with size 0 shows as 1 where the range
// starts at 1, and style() then returns 1.
QSpinBox* spin(QWidget* parent, const QString& objectName, int low, int high,
               const QString& suffix) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(objectName);
    box->setRange(low, high);
    box->setSuffix(suffix);
    return box;
}

}  // namespace

// An empty frame size is replaced by 1920 x 1080 so that the preview has a real frame to be laid
// out in.
SubtitleStyleDialog::SubtitleStyleDialog(const orxt::SubtitleStyle& style, QSize frame,
                                         QWidget* parent)
    : QDialog(parent), frame_(frame.isEmpty() ? QSize(1920, 1080) : frame) {
    setObjectName(QStringLiteral("subtitleStyleDialog"));
    setWindowTitle(tr("Subtitle style"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    font_ = new QFontComboBox(this);
    font_->setObjectName(QStringLiteral("font"));
    form->addRow(tr("Font"), font_);
    size_ = spin(this, QStringLiteral("size"), 1, 1000, tr(" px"));
    form->addRow(tr("Size"), size_);
    colour_ = colourButton(QStringLiteral("colour"));
    form->addRow(tr("Colour"), colour_);
    outlineColour_ = colourButton(QStringLiteral("outlineColour"));
    form->addRow(tr("Outline colour"), outlineColour_);
    outline_ = spin(this, QStringLiteral("outline"), 0, 100, tr(" px"));
    form->addRow(tr("Outline"), outline_);
    box_ = new QCheckBox(tr("A box behind each line"), this);
    box_->setObjectName(QStringLiteral("box"));
    form->addRow(tr("Box"), box_);
    boxColour_ = colourButton(QStringLiteral("boxColour"));
    form->addRow(tr("Box colour"), boxColour_);
    padding_ = spin(this, QStringLiteral("padding"), 0, 1000, tr(" px"));
    form->addRow(tr("Box padding"), padding_);
    // Positions are thousandths of the frame, not pixels, so they hold at any frame size: 500 is
    // halfway across.
    centerX_ = spin(this, QStringLiteral("centerX"), 0, 1000, tr(" ‰ of the width"));
    form->addRow(tr("Middle of the lines"), centerX_);
    bottomY_ = spin(this, QStringLiteral("bottomY"), 0, 1000, tr(" ‰ of the height"));
    form->addRow(tr("Bottom of the last line"), bottomY_);
    spacing_ = spin(this, QStringLiteral("spacing"), 50, 400, tr(" % of the size"));
    form->addRow(tr("Line spacing"), spacing_);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setMinimumSize(480, 270);
    layout->addWidget(preview_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected once all the widgets exist, since refresh() reads every one of them. The colour
    // buttons are missing here because pickColour() calls refresh() itself.
    for (QSpinBox* box : {size_, outline_, padding_, centerX_, bottomY_, spacing_})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, [this] { refresh(); });
    connect(font_, &QFontComboBox::currentFontChanged, this, [this] { refresh(); });
    connect(box_, &QCheckBox::toggled, this, [this] { refresh(); });
    // Comes last: it fills the widgets and draws the first preview. The styleChanged it emits
    // reaches no outside listener, as none can be connected during construction.
    setStyle(style);
}

QPushButton* SubtitleStyleDialog::colourButton(const QString& objectName) {
    auto* button = new QPushButton(this);
    button->setObjectName(objectName);
    connect(button, &QPushButton::clicked, this, [this, button] { pickColour(button); });
    return button;
}

// An invalid colour means the user gave up, and the button keeps its old one. HexArgb keeps the
// alpha chosen in the dialog, which the plain name would drop.
void SubtitleStyleDialog::pickColour(QPushButton* button) {
    const QColor chosen = QColorDialog::getColor(QColor(colourOf(button)), this, tr("Colour"),
                                                 QColorDialog::ShowAlphaChannel);
    if (!chosen.isValid()) return;
    showColour(button, chosen.name(QColor::HexArgb));
    refresh();
}

// Without filling_ each setter that changes a value would emit a style half old and half new. The
// closing refresh() runs even when nothing differs, so styleChanged is emitted once per call.
void SubtitleStyleDialog::setStyle(const orxt::SubtitleStyle& s) {
    filling_ = true;
    font_->setCurrentFont(QFont(s.font));
    size_->setValue(s.sizePx);
    showColour(colour_, s.color);
    showColour(outlineColour_, s.outlineColor);
    outline_->setValue(s.outlinePx);
    box_->setChecked(s.box);
    showColour(boxColour_, s.boxColor);
    padding_->setValue(s.boxPaddingPx);
    centerX_->setValue(s.centerX);
    bottomY_->setValue(s.bottomY);
    spacing_->setValue(s.lineSpacingPercent);
    filling_ = false;
    refresh();
}

// The box colour and padding are read even while the box is off and their widgets are disabled, so
// switching it off and on again loses neither.
orxt::SubtitleStyle SubtitleStyleDialog::style() const {
    orxt::SubtitleStyle s;
    s.font = font_->currentFont().family();
    s.sizePx = size_->value();
    s.color = colourOf(colour_);
    s.outlineColor = colourOf(outlineColour_);
    s.outlinePx = outline_->value();
    s.box = box_->isChecked();
    s.boxColor = colourOf(boxColour_);
    s.boxPaddingPx = padding_->value();
    s.centerX = centerX_->value();
    s.bottomY = bottomY_->value();
    s.lineSpacingPercent = spacing_->value();
    return s;
}

// There is a picture from the start, because the constructor ends in a refresh.
QImage SubtitleStyleDialog::preview() const {
    return preview_->pixmap(Qt::ReturnByValue).toImage();
}

// Nothing is drawn or announced while setStyle() is filling the widgets; it calls here again when
// done.
void SubtitleStyleDialog::refresh() {
    if (filling_) return;
    boxColour_->setEnabled(box_->isChecked());
    padding_->setEnabled(box_->isChecked());
    const orxt::SubtitleStyle s = style();
    // The picture is asked for at the label's fixed minimum size, not its present one, so resizing
    // the dialog does not change what is drawn.
    const QImage picture =
        orxr::subtitlePreview(s, tr("字幕的样子 How the subtitles look\n第二行 A second line"),
                              frame_, preview_->minimumSize());
    preview_->setPixmap(QPixmap::fromImage(picture));
    emit styleChanged(s);
}

}  // namespace trackdesk
