/*
 * Joins the form's widgets to a DubbingSession and keeps no recording state of its own: the button
 * asks the session's state whether to start or stop, and follow() updates the form when that state
 * changes. Separately, a timer carries peaks from the session to the meter while the dialog is
 * shown. Showing the dialog or choosing another device opens the level again, and hiding it stops
 * both the timer and the level. Hints, errors, the count-in and the session's notices share one
 * status line, where the latest text replaces the one before.
 */
#include "record_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "capture/input_devices.h"
#include "dubbing_session.h"
#include "level_meter.h"
#include "texts.h"

namespace trackdesk {

RecordDialog::RecordDialog(DubbingSession* dubbing, QWidget* parent)
    : QDialog(parent),
      dubbing_(dubbing),
      devices_(new QComboBox(this)),
      meter_(new LevelMeter(this)),
      countIn_(new QSpinBox(this)),
      punch_(new QCheckBox(translated("Replace frames", "record_punch"), this)),
      punchTrack_(new QSpinBox(this)),
      punchIn_(new QSpinBox(this)),
      punchOut_(new QSpinBox(this)),
      record_(new QPushButton(translated("Record", "record_start"), this)),
      status_(new QLabel(this)),
      meterTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("recordDialog"));
    setWindowTitle(translated("Record voice", "record_title"));
    // Each entry carries its device id as data, which chooseDevice(), openLevel() and
    // recordOrStop() read back. The first entry becomes current before the change signal is
    // connected below, so filling the list opens nothing.
    for (const orxc::InputDevice& device : orxc::inputDevices())
        devices_->addItem(QString::fromStdString(device.name), device.id);
    countIn_->setRange(0, 10);
    countIn_->setValue(3);
    countIn_->setSuffix(translated(" s", "record_seconds"));
    // A spin box stops at 99 unless given a range, too low for frame numbers.
    for (QSpinBox* frame : {punchIn_, punchOut_}) frame->setRange(0, 100000000);
    punchTrack_->setRange(0, 999);

    auto* form = new QFormLayout;
    form->addRow(translated("Input", "record_input"), devices_);
    form->addRow(translated("Level", "record_level"), meter_);
    form->addRow(translated("Count-in", "record_count_in"), countIn_);
    auto* punchRow = new QHBoxLayout;
    punchRow->addWidget(punch_);
    punchRow->addWidget(punchIn_);
    punchRow->addWidget(new QLabel(translated("to", "record_punch_to"), this));
    punchRow->addWidget(punchOut_);
    punchRow->addWidget(new QLabel(translated("on track", "record_punch_track"), this));
    punchRow->addWidget(punchTrack_);
    form->addRow(translated("Take", "record_take"), punchRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(record_);
    status_->setObjectName(QStringLiteral("recordStatus"));
    status_->setWordWrap(true);
    status_->setText(translated("The take goes onto a new track at the playhead.", "record_hint"));

    connect(record_, &QPushButton::clicked, this, &RecordDialog::recordOrStop);
    connect(devices_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecordDialog::openLevel);
    connect(dubbing_, &DubbingSession::stateChanged, this, &RecordDialog::follow);
    connect(dubbing_, &DubbingSession::countInTick, this, &RecordDialog::showCountIn);
    connect(dubbing_, &DubbingSession::notice, status_, &QLabel::setText);
    // About 30 ticks a second. With the meter's fall of 15 percent per call, a full bar drops
    // below half in five ticks, some 165 ms.
    meterTimer_->setInterval(33);
    connect(meterTimer_, &QTimer::timeout, this, [this] {
        float left = 0, right = 0;
        dubbing_->takePeaks(left, right);
        meter_->showPeaks(left, right);
        // Taken after showPeaks(), which lifts a bar to a louder peak at once, so no peak read
        // here is missed.
        loudest_ = std::max(loudest_, meterLevel());
    });
    // No state change has been signalled yet, so the button and fields are first set from the
    // current state here.
    follow();
}

float RecordDialog::meterLevel() const { return std::max(meter_->shown(0), meter_->shown(1)); }

QString RecordDialog::statusText() const { return status_->text(); }

bool RecordDialog::chooseDevice(unsigned id) {
    const int index = devices_->findData(id);
    if (index < 0) return false;
    // Setting the index a combo box already has sends no change signal, so the current device is
    // opened by hand.
    if (index == devices_->currentIndex())
        openLevel();
    else
        devices_->setCurrentIndex(index);  // opens it
    return true;
}

void RecordDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    meterTimer_->start();
    // Qt marks a widget visible before sending its show event, so openLevel() gets past its
    // visibility check here.
    openLevel();
}

void RecordDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    meterTimer_->stop();
    dubbing_->stopShowingLevel();
}

void RecordDialog::openLevel() {
    // A device chosen while the dialog is hidden is not opened until showEvent() does it. An index
    // of -1 means that no device is chosen, as with an empty list.
    if (!isVisible() || devices_->currentIndex() < 0) return;
    loudest_ = 0.f;
    const orxt::Status opened = dubbing_->showLevel(devices_->currentData().toUInt());
    if (!opened) {
        status_->setText(translated("The level cannot be shown: %1", "record_level_failed")
                             .arg(opened.message()));
    } else if (dubbing_->state() == DubbingSession::State::Idle) {
        // Written only when idle, so that reopening the level cannot wipe the text of a running
        // take.
        status_->setText(
            translated("The take goes onto a new track at the playhead.", "record_hint"));
    }
}

void RecordDialog::recordOrStop() {
    // Any state but Idle makes a click mean stop, matching the button text that follow() sets.
    if (dubbing_->state() != DubbingSession::State::Idle) {
        dubbing_->stop();
        return;
    }
    DubbingSession::Setup setup;
    setup.device = devices_->currentData().toUInt();
    setup.countInSeconds = countIn_->value();
    setup.punch = punch_->isChecked();
    setup.punchTrack = static_cast<size_t>(punchTrack_->value());
    setup.punchIn = punchIn_->value();
    setup.punchOut = punchOut_->value();
    const orxt::Status started = dubbing_->start(setup);
    if (!started) status_->setText(started.message());
}

void RecordDialog::follow() {
    const bool idle = dubbing_->state() == DubbingSession::State::Idle;
    record_->setText(idle ? translated("Record", "record_start")
                          : translated("Stop", "record_stop"));
    // The fields are read once, when a take starts, so they stay locked until the session is idle
    // again.
    for (QWidget* w : std::initializer_list<QWidget*>{devices_, countIn_, punch_, punchTrack_,
                                                      punchIn_, punchOut_})
        w->setEnabled(idle);
    // Other states leave the line alone, so a notice or an error outlasts the state change that
    // comes with it.
    if (dubbing_->state() == DubbingSession::State::Recording)
        status_->setText(translated("Recording… (Space or Esc stops)", "record_recording"));
}

void RecordDialog::showCountIn(int secondsLeft) {
    // A tick of zero writes nothing, so the line never counts down to 0.
    if (secondsLeft > 0)
        status_->setText(translated("Recording in %1…", "record_counting").arg(secondsLeft));
}

}  // namespace trackdesk
