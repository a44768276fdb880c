/*
 * Edits the ducking of all audio tracks as one form: a role for each track, and a single amount
 * and ramp shared by them. refresh() copies the project into the widgets and apply() writes the
 * widgets back through one session edit; in between, nothing touches the project. rows_ ties each
 * role box to its track's project index, so it is valid only for the track list that refresh()
 * last read.
 */
#include "ducking_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "orxt/editor.h"
#include "project_session.h"
#include "texts.h"

namespace trackdesk {

DuckingDialog::DuckingDialog(ProjectSession* session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      tracks_(new QFormLayout),
      amount_(new QDoubleSpinBox(this)),
      ramp_(new QSpinBox(this)),
      status_(new QLabel(this)) {
    setObjectName(QStringLiteral("duckingDialog"));
    setWindowTitle(translated("Ducking", "ducking_title"));
    // The boxes clamp and round what refresh() puts in: 12.34 shows as 12.3 and anything above 60
    // as 60. OK then writes the shown value, not the one that was read.
    amount_->setRange(0, 60);
    amount_->setDecimals(1);
    amount_->setSuffix(translated(" dB", "ducking_db"));
    ramp_->setRange(0, 5000);
    ramp_->setSingleStep(50);
    ramp_->setSuffix(translated(" ms", "ducking_ms"));
    auto* hint = new QLabel(
        translated("Music tracks drop under the voice tracks wherever a voice clip plays.",
                   "ducking_hint"),
        this);
    hint->setWordWrap(true);
    auto* levels = new QFormLayout;
    levels->addRow(translated("Music drops by", "ducking_amount"), amount_);
    levels->addRow(translated("Ramp", "ducking_ramp"), ramp_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(translated("OK", "ducking_ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(translated("Cancel", "ducking_cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The dialog closes only when the edit went through; otherwise it stays open with the
        // reason in status_.
        if (apply()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    status_->setObjectName(QStringLiteral("duckingStatus"));
    status_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(tracks_);
    layout->addLayout(levels);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    refresh();
}

void DuckingDialog::refresh() {
    while (tracks_->rowCount() > 0) tracks_->removeRow(0);
    // Removing a form row deletes its widgets, so the role pointers kept here must go at the same
    // time.
    rows_.clear();
    status_->clear();
    const orxt::Project& project = session_->project();
    std::optional<orxt::Ducking> shown;  // the amount and ramp on show: a music track's first
    int audio = 0;
    for (size_t i = 0; i < project.tracks.size(); ++i) {
        const orxt::Track& track = project.track(i);
        if (track.kind != orxt::TrackKind::Audio) continue;
        // Counts audio tracks only, for the names of unnamed ones, while i counts all tracks. With
        // a video track first and two unnamed audio tracks after it, the rows read "Audio 1" and
        // "Audio 2" but keep the indices 1 and 2.
        ++audio;
        const orxt::Ducking ducking = orxt::duckingOf(track);
        auto* role = new QComboBox(this);
        // The role travels as the item's data, so reading and selecting it depend on neither the
        // order of the entries nor their translation.
        role->addItem(translated("Neither", "ducking_none"), int(orxt::DuckRole::None));
        role->addItem(translated("Voice", "ducking_voice"), int(orxt::DuckRole::Voice));
        role->addItem(translated("Music", "ducking_music"), int(orxt::DuckRole::Music));
        role->setCurrentIndex(role->findData(int(ducking.role)));
        const QString name =
            track.name.isEmpty() ? translated("Audio %1", "ducking_track").arg(audio) : track.name;
        tracks_->addRow(name, role);
        rows_.push_back({i, role});
        if (ducking.role == orxt::DuckRole::Music && !shown) shown = ducking;
        if (ducking.role == orxt::DuckRole::Voice && !shown) shown = ducking;
    }
    if (rows_.empty())
        tracks_->addRow(new QLabel(translated("The project has no audio track.", "ducking_empty")));
    // With no voice or music track to take them from, the amount and ramp are the defaults of
    // orxt::Ducking.
    const orxt::Ducking levels = shown.value_or(orxt::Ducking());
    amount_->setValue(levels.amountDb);
    ramp_->setValue(levels.rampMs);
}

// Only moves the box, as a click would; the project changes when apply() runs.
bool DuckingDialog::chooseRole(size_t track, orxt::DuckRole role) {
    for (const Row& row : rows_) {
        if (row.track != track) continue;
        row.role->setCurrentIndex(row.role->findData(int(role)));
        return true;
    }
    return false;
}

void DuckingDialog::setAmount(double db) { amount_->setValue(db); }

void DuckingDialog::setRamp(int ms) { ramp_->setValue(ms); }

QString DuckingDialog::statusText() const { return status_->text(); }

// Each listed track gets the same amount and ramp, whatever its role. With three audio tracks, 12
// dB and 200 ms, three settings are sent that differ only in role and track index. If tracks were
// added or removed since the last refresh(), the indices no longer match, so refresh first.
bool DuckingDialog::apply() {
    std::vector<std::pair<size_t, orxt::Ducking>> settings;
    for (const Row& row : rows_) {
        orxt::Ducking ducking;
        ducking.role = static_cast<orxt::DuckRole>(row.role->currentData().toInt());
        ducking.amountDb = amount_->value();
        ducking.rampMs = ramp_->value();
        settings.emplace_back(row.track, ducking);
    }
    // The whole list goes into one edit, which makes it a single undo step.
    const orxt::Status done =
        session_->edit([&](orxt::Editor& editor) { return editor.setDuckings(settings); });
    // Success also clears the message left by an earlier refusal.
    status_->setText(done ? QString() : done.message());
    return static_cast<bool>(done);
}

}  // namespace trackdesk
