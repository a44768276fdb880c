#pragma once
// The keyframes of the shown clip's picture, under its fields: add one at
// the playhead (holding the transform shown there), remove the one at the
// playhead, go to the previous or next one, and the interpolation of the one
// at the playhead towards the next. Each change is one undo step of the
// project session.
#include <QWidget>
#include <optional>

#include "orxt/project.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace trackdesk {

class ProjectSession;

class KeyframeBar : public QWidget {
    Q_OBJECT
public:
    explicit KeyframeBar(ProjectSession* session, QWidget* parent = nullptr);

    // The clip to work on and the source frame the playhead stands on in it
    // (0, none: nothing to do); called whenever either may have changed.
    void follow(orxt::ClipId clip, std::optional<int64_t> sourceFrame);

    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    QComboBox* easingBox() const { return easing_; }
    // The shown clip's keyframes.
    int keyCount() const;

signals:
    void statusMessage(const QString& text);

private:
    const orxt::Clip* clip() const;
    // The key at the playhead's frame, if one is there.
    const orxt::TransformKey* keyHere() const;
    void addKey();
    void removeKey();
    void setEasing(int index);
    // The playhead to the key before (-1) or after (+1) the playhead.
    void goToKey(int direction);
    void setKeys(std::vector<orxt::TransformKey> keys);

    ProjectSession* session_;
    orxt::ClipId clip_ = 0;
    std::optional<int64_t> frame_;
    bool filling_ = false;
    QPushButton* previous_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* next_ = nullptr;
    QComboBox* easing_ = nullptr;
    QLabel* count_ = nullptr;
};

}  // namespace trackdesk
