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

#include "capture/input_devices.h"
#include "dubbing_session.h"
#include "level_meter.h"

namespace trackdesk {

RecordDialog::RecordDialog(DubbingSession* dubbing, QWidget* parent)
    : QDialog(parent),
      dubbing_(dubbing),
      devices_(new QComboBox(this)),
      meter_(new LevelMeter(this)),
      countIn_(new QSpinBox(this)),
      punch_(new QCheckBox(tr("Replace frames"), this)),
      punchTrack_(new QSpinBox(this)),
      punchIn_(new QSpinBox(this)),
      punchOut_(new QSpinBox(this)),
      record_(new QPushButton(tr("Record"), this)),
      status_(new QLabel(this)),
      meterTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("recordDialog"));
    setWindowTitle(tr("Record voice"));
    for (const orxc::InputDevice& device : orxc::inputDevices())
        devices_->addItem(QString::fromStdString(device.name), device.id);
    countIn_->setRange(0, 10);
    countIn_->setValue(3);
    countIn_->setSuffix(tr(" s"));
    for (QSpinBox* frame : {punchIn_, punchOut_}) frame->setRange(0, 100000000);
    punchTrack_->setRange(0, 999);

    auto* form = new QFormLayout;
    form->addRow(tr("Input"), devices_);
    form->addRow(tr("Level"), meter_);
    form->addRow(tr("Count-in"), countIn_);
    auto* punchRow = new QHBoxLayout;
    punchRow->addWidget(punch_);
    punchRow->addWidget(punchIn_);
    punchRow->addWidget(new QLabel(tr("to"), this));
    punchRow->addWidget(punchOut_);
    punchRow->addWidget(new QLabel(tr("on track"), this));
    punchRow->addWidget(punchTrack_);
    form->addRow(tr("Take"), punchRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(record_);
    status_->setWordWrap(true);
    status_->setText(tr("The take goes onto a new track at the playhead."));

    connect(record_, &QPushButton::clicked, this, &RecordDialog::recordOrStop);
    connect(dubbing_, &DubbingSession::stateChanged, this, &RecordDialog::follow);
    connect(dubbing_, &DubbingSession::countInTick, this, &RecordDialog::showCountIn);
    connect(dubbing_, &DubbingSession::notice, status_, &QLabel::setText);
    meterTimer_->setInterval(33);
    connect(meterTimer_, &QTimer::timeout, this, [this] {
        float left = 0, right = 0;
        dubbing_->takePeaks(left, right);
        meter_->showPeaks(left, right);
    });
    meterTimer_->start();
    follow();
}

void RecordDialog::recordOrStop() {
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
    record_->setText(idle ? tr("Record") : tr("Stop"));
    for (QWidget* w : std::initializer_list<QWidget*>{devices_, countIn_, punch_, punchTrack_,
                                                      punchIn_, punchOut_})
        w->setEnabled(idle);
    if (dubbing_->state() == DubbingSession::State::Recording) status_->setText(tr("Recording…"));
}

void RecordDialog::showCountIn(int secondsLeft) {
    if (secondsLeft > 0) status_->setText(tr("Recording in %1…").arg(secondsLeft));
}

}  // namespace trackdesk
