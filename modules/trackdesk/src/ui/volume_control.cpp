/*
 * Keeps a mute button, a slider and a label in step and reports changes through one signal. The
 * slider holds the volume and muted_ the mute state, apart from each other, so unmuting returns to
 * the volume on the slider. refresh runs before changed goes out, so listeners find the display up
 * to date.
 */
#include "volume_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "texts.h"

namespace trackdesk {

VolumeControl::VolumeControl(QWidget* parent)
    : QWidget(parent),
      muteButton_(new QToolButton(this)),
      slider_(new QSlider(Qt::Horizontal, this)),
      label_(new QLabel(this)) {
    setObjectName(QStringLiteral("Trackdesk.Volume"));
    muteButton_->setObjectName(QStringLiteral("Trackdesk.Mute"));
    muteButton_->setFocusPolicy(Qt::NoFocus);
    muteButton_->setCheckable(true);
    muteButton_->setToolTip(translated("Mute (M)", "tip_mute"));
    connect(muteButton_, &QToolButton::toggled, this, &VolumeControl::setMuted);

    slider_->setRange(0, 100);
    slider_->setValue(100);
    slider_->setPageStep(kStepPercent);
    slider_->setSingleStep(kStepPercent);
    slider_->setFixedWidth(100);
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setToolTip(translated("Volume (Up/Down)", "tip_volume"));
    // Connected after the first setValue, so building the control reports nothing. QSlider emits
    // valueChanged only for a new value, so setting the same volume again stays silent.
    connect(slider_, &QSlider::valueChanged, this, [this] {
        refresh();
        emit changed(percent(), muted_);
    });

    label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(muteButton_);
    layout->addWidget(slider_);
    layout->addWidget(label_);
    refresh();
}

int VolumeControl::percent() const { return slider_->value(); }

// The clamp lets stepBy run past the ends: one step up from 98 asks for 103 and gets 100.
void VolumeControl::setPercent(int percent) { slider_->setValue(std::clamp(percent, 0, 100)); }

void VolumeControl::setMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    {
        // After a click the button is already switched, but after a call from code it is not, so
        // it is brought along here without emitting toggled.
        const QSignalBlocker quiet(muteButton_);
        muteButton_->setChecked(muted);
    }
    refresh();
    emit changed(percent(), muted_);
}

void VolumeControl::refresh() {
    const bool silent = muted_ || percent() == 0;
    muteButton_->setIcon(
        style()->standardIcon(silent ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
    label_->setText(muted_ ? translated("muted", "muted") : QStringLiteral("%1 %").arg(percent()));
}

}  // namespace trackdesk
