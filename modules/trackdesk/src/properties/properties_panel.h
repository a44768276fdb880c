#pragma once
// The properties of the selected clip, typed in: its picture's place (box in
// percent of the frame, rotation, opacity, crop of each side) and its sound
// (volume, mute, fades in frames). Each change is an edit of the project
// session; changes to one clip's picture or sound in a row are one undo step.
// The fields follow the selection, the playhead and every edit, undo and
// redo. The picture's fields show its place at the playhead (the nearest
// frame of the clip when the playhead is outside it); on a clip with
// keyframes, typing sets the keyframe there (added or updated), which the
// keyframe bar under them adds, removes, steps through and eases.

#include <QWidget>
#include <map>
#include <optional>

#include "orxt/project.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;

namespace trackdesk {

class KeyframeBar;
class ProjectSession;

class PropertiesPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesPanel(ProjectSession* session, QWidget* parent = nullptr);

    // The clip shown (0: none selected).
    orxt::ClipId clip() const { return clip_; }
    // A field by its name: "x", "y", "width", "height", "rotation",
    // "opacity", "crop_left", "crop_top", "crop_right", "crop_bottom",
    // "volume", "fade_in", "fade_out".
    QDoubleSpinBox* field(const QString& name) const;
    QCheckBox* muteBox() const { return mute_; }
    QGroupBox* pictureGroup() const { return picture_; }
    QGroupBox* soundGroup() const { return sound_; }
    KeyframeBar* keyframes() const { return keyframes_; }
    // The source frame of the shown clip the picture's fields are at.
    std::optional<int64_t> shownFrame() const { return frame_; }

signals:
    // Why an edit was refused, for the status bar.
    void statusMessage(const QString& text);

private:
    QDoubleSpinBox* addField(QWidget* group, const QString& name, const QString& label, double low,
                             double high, const QString& suffix);
    void follow();
    void applyPicture();
    void applySound();
    // The audio clip that carries the shown clip's sound (itself or a linked one).
    const orxt::Clip* soundClip() const;

    ProjectSession* session_;
    orxt::ClipId clip_ = 0;
    std::optional<int64_t> frame_;
    KeyframeBar* keyframes_ = nullptr;
    bool filling_ = false;
    std::map<QString, QDoubleSpinBox*> fields_;
    QCheckBox* mute_ = nullptr;
    QGroupBox* picture_ = nullptr;
    QGroupBox* sound_ = nullptr;
};

}  // namespace trackdesk
