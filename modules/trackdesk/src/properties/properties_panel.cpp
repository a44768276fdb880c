/*
 * Shows the first selected clip's transform and sound as form fields and turns typed values into
 * session edits. follow() runs on selection, edit and playhead signals and fills the fields from
 * the project; applyPicture() and applySound() go the other way, each sending its whole group of
 * fields as one edit. filling_ keeps the two directions apart, so that values written by follow()
 * are not taken for typing. clip_ and frame_, both set in follow(), decide what the apply methods
 * and the keyframe bar work on.
 */
#include "properties_panel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <algorithm>

#include "clip_transform.h"
#include "keyframe_bar.h"
#include "project_session.h"
#include "texts.h"

namespace trackdesk {
namespace {

// A clip the project cannot find counts as not being on the track.
bool onTrackOf(const orxt::Project& p, orxt::ClipId id, orxt::TrackKind kind) {
    const auto place = p.find(id);
    return place && p.track(place->track).kind == kind;
}

// The clip's source frame at the playhead, or at the clip's frame nearest to it.
std::optional<int64_t> nearestSourceFrame(const orxt::Project& p, orxt::ClipId id,
                                          int64_t playhead) {
    const auto place = p.find(id);
    if (!place || p.track(place->track).kind != orxt::TrackKind::Video) return std::nullopt;
    const int64_t start = p.track(place->track).startOf(place->index);
    const int64_t frames = p.clip(id)->source.duration;
    // With no frames, the upper bound below would be less than the lower one, which std::clamp
    // does not allow.
    if (frames <= 0) return std::nullopt;
    // The clip's last frame is start + frames - 1: for a clip at 100 with 50 frames, a playhead at
    // 300 is taken as 149 and one at 20 as 100.
    return sourceFrameAt(p, id, std::clamp<int64_t>(playhead, start, start + frames - 1));
}

}  // namespace

PropertiesPanel::PropertiesPanel(ProjectSession* session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("properties"));
    auto* layout = new QVBoxLayout(this);
    // Has to be set before the first addField() call, which compares its group with picture_ to
    // choose the handler.
    picture_ = new QGroupBox(translated("Picture", "prop_picture"), this);
    // addField() and the addRow() calls cast the group's layout to QFormLayout, so it has to be in
    // place first.
    new QFormLayout(picture_);
    const QString percent = QStringLiteral(" %");
    addField(picture_, "x", translated("Left", "prop_left"), -10000, 10000, percent);
    addField(picture_, "y", translated("Top", "prop_top"), -10000, 10000, percent);
    // The lower bound of 0.1 keeps a typed width or height above zero.
    addField(picture_, "width", translated("Width", "prop_width"), 0.1, 10000, percent);
    addField(picture_, "height", translated("Height", "prop_height"), 0.1, 10000, percent);
    addField(picture_, "rotation", translated("Rotation", "prop_rotation"), -36000, 36000,
             QStringLiteral(" °"));
    addField(picture_, "opacity", translated("Opacity", "prop_opacity"), 0, 100, percent);
    addField(picture_, "crop_left", translated("Crop left", "prop_crop_left"), 0, 99, percent);
    addField(picture_, "crop_top", translated("Crop top", "prop_crop_top"), 0, 99, percent);
    addField(picture_, "crop_right", translated("Crop right", "prop_crop_right"), 0, 99, percent);
    addField(picture_, "crop_bottom", translated("Crop bottom", "prop_crop_bottom"), 0, 99,
             percent);
    keyframes_ = new KeyframeBar(session_, picture_);
    static_cast<QFormLayout*>(picture_->layout())->addRow(keyframes_);
    connect(keyframes_, &KeyframeBar::statusMessage, this, &PropertiesPanel::statusMessage);
    sound_ = new QGroupBox(translated("Sound", "prop_sound"), this);
    new QFormLayout(sound_);
    // Fields in percent hold a hundred times the stored value, so the limit of 1600 is a volume
    // factor of 16.
    addField(sound_, "volume", translated("Volume", "prop_volume"), 0, 1600, percent);
    mute_ = new QCheckBox(translated("Mute", "prop_mute"), sound_);
    static_cast<QFormLayout*>(sound_->layout())->addRow(mute_);
    connect(mute_, &QCheckBox::toggled, this, [this] { applySound(); });
    const QString frames = QStringLiteral(" f");
    addField(sound_, "fade_in", translated("Fade in", "prop_fade_in"), 0, 1e6, frames);
    addField(sound_, "fade_out", translated("Fade out", "prop_fade_out"), 0, 1e6, frames);
    // Fades are counted in whole frames, so the two decimals set by addField() are taken away.
    fields_["fade_in"]->setDecimals(0);
    fields_["fade_out"]->setDecimals(0);
    layout->addWidget(picture_);
    layout->addWidget(sound_);
    layout->addStretch();
    connect(session_, &ProjectSession::selectionChanged, this, &PropertiesPanel::follow);
    connect(session_, &ProjectSession::edited, this, &PropertiesPanel::follow);
    connect(session_, &ProjectSession::playheadMoved, this, &PropertiesPanel::follow);
    // Comes last, because follow() takes the fields from the map by name, and one not yet added
    // would come back as a null pointer.
    follow();
}

QDoubleSpinBox* PropertiesPanel::addField(QWidget* group, const QString& name, const QString& label,
                                          double low, double high, const QString& suffix) {
    auto* box = new QDoubleSpinBox(group);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setDecimals(2);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);  // an edit when the value is entered, not at each digit
    static_cast<QFormLayout*>(group->layout())->addRow(label, box);
    fields_[name] = box;
    // Settled when the field is added and captured by value: a field in the picture group sends
    // the transform, one in another group sends the sound.
    const bool picture = group == picture_;
    // Connected after setRange(), which lifts the starting value 0 to 0.1 for width and height and
    // would otherwise already call the handler.
    connect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this, picture] { picture ? applyPicture() : applySound(); });
    return box;
}

QDoubleSpinBox* PropertiesPanel::field(const QString& name) const {
    // find() adds nothing for an unknown name, whereas fields_[name] would leave a null entry in
    // the map.
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : it->second;
}

const orxt::Clip* PropertiesPanel::soundClip() const {
    const orxt::Project& p = session_->project();
    // The first clip of the linked group that lies on an audio track is taken; later ones are not
    // looked at.
    for (orxt::ClipId id : p.linkedGroup(clip_))
        if (onTrackOf(p, id, orxt::TrackKind::Audio)) return p.clip(id);
    return nullptr;
}

void PropertiesPanel::follow() {
    const orxt::Project& p = session_->project();
    const auto& selection = session_->selection();
    // Only the front of the selection is shown, and an id the project no longer holds counts as no
    // selection.
    clip_ = !selection.empty() && p.clip(selection.front()) ? selection.front() : 0;
    // The setters below emit change signals. Without the flag, the first changed field would start
    // an edit made of some new values and some left from the clip shown before.
    filling_ = true;
    const orxt::Clip* clip = clip_ ? p.clip(clip_) : nullptr;
    const bool picture = clip && onTrackOf(p, clip_, orxt::TrackKind::Video);
    picture_->setEnabled(picture);
    frame_ = picture ? nearestSourceFrame(p, clip_, session_->playhead()) : std::nullopt;
    if (picture) {
        // A clip without frames has no frame_, so its own transform is shown, the same one
        // applyPicture() then writes.
        const orxt::Transform t = frame_ ? clip->transformAt(*frame_) : clip->transform;
        const std::pair<const char*, double> values[] = {{"x", t.x},
                                                         {"y", t.y},
                                                         {"width", t.width},
                                                         {"height", t.height},
                                                         {"opacity", t.opacity},
                                                         {"crop_left", t.cropLeft},
                                                         {"crop_top", t.cropTop},
                                                         {"crop_right", t.cropRight},
                                                         {"crop_bottom", t.cropBottom}};
        // Stored fractions become percent, 0.25 showing as 25 %. Rotation is set apart because it
        // is not scaled.
        for (const auto& [name, value] : values) fields_[name]->setValue(value * 100);
        fields_["rotation"]->setValue(t.rotation);
    }
    // Called once clip_ and frame_ are up to date, so that the bar's buttons act on the frame
    // whose values the fields show.
    keyframes_->follow(picture ? clip_ : 0, frame_);
    const orxt::Clip* sound = clip ? soundClip() : nullptr;
    sound_->setEnabled(sound != nullptr);
    if (sound) {
        fields_["volume"]->setValue(sound->volume * 100);
        mute_->setChecked(sound->mute);
        // Fades are stored in units of the audio track and converted to frames for display.
        fields_["fade_in"]->setValue(
            static_cast<double>(p.frameAtUnits(orxt::TrackKind::Audio, sound->fadeIn)));
        fields_["fade_out"]->setValue(
            static_cast<double>(p.frameAtUnits(orxt::TrackKind::Audio, sound->fadeOut)));
    }
    filling_ = false;
}

void PropertiesPanel::applyPicture() {
    if (filling_ || !clip_) return;
    // The edit carries a whole transform, so each picture field is read back, not just the changed
    // one, undoing the scaling done in follow().
    orxt::Transform t;
    t.x = fields_["x"]->value() / 100;
    t.y = fields_["y"]->value() / 100;
    t.width = fields_["width"]->value() / 100;
    t.height = fields_["height"]->value() / 100;
    t.rotation = fields_["rotation"]->value();
    t.opacity = fields_["opacity"]->value() / 100;
    t.cropLeft = fields_["crop_left"]->value() / 100;
    t.cropTop = fields_["crop_top"]->value() / 100;
    t.cropRight = fields_["crop_right"]->value() / 100;
    t.cropBottom = fields_["crop_bottom"]->value() / 100;
    // Local copies give the edit a fixed target, even if follow() runs meanwhile and rewrites
    // clip_ and frame_.
    const orxt::ClipId clip = clip_;
    const std::optional<int64_t> frame = frame_;
    const orxt::Status s = session_->edit([&](orxt::Editor& e) {
        // With a frame, the change is made at that frame; without one, it goes to the clip's own
        // transform.
        return frame ? setTransformAt(e, clip, *frame, t) : e.setTransform(clip, t);
    });
    if (!s) {
        emit statusMessage(s.message());
        follow();  // back to what the clip holds
    }
}

void PropertiesPanel::applySound() {
    if (filling_ || !clip_) return;
    const orxt::ClipId clip = clip_;
    const double volume = fields_["volume"]->value() / 100;
    const bool mute = mute_->isChecked();
    // The fade fields have no decimals, so the cast drops nothing; the values are passed on as
    // frames.
    const auto in = static_cast<int64_t>(fields_["fade_in"]->value());
    const auto out = static_cast<int64_t>(fields_["fade_out"]->value());
    const orxt::Status s = session_->edit(
        [&](orxt::Editor& e) { return e.setClipSound(clip, volume, mute, in, out); });
    // After a refusal the fields still hold the typed values, so follow() puts back what the
    // project has.
    if (!s) {
        emit statusMessage(s.message());
        follow();
    }
}

}  // namespace trackdesk
