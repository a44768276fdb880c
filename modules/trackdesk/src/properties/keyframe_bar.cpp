/*
 * Shows and edits the transform keys of one clip at one source frame. follow() stores the clip id
 * and frame and refreshes the widgets from the project. The button and combo box handlers look the
 * clip and key up afresh through clip() and keyHere(), change a copy of the key list and pass it
 * to setKeys(), except that removing the last key makes its own edit. Handlers do not refresh the
 * widgets themselves, so the owner has to call follow() again after an edit.
 */
#include "keyframe_bar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "project_session.h"
#include "texts.h"

namespace trackdesk {
namespace {

// The order has to match the addItem() calls in the constructor: follow() turns an easing into a
// combo box row by its position here, and setEasing() turns the row back. Row 2, for example, is
// EaseOut.
constexpr orxt::Easing kEasings[] = {orxt::Easing::Linear, orxt::Easing::EaseIn,
                                     orxt::Easing::EaseOut, orxt::Easing::EaseInOut};

}  // namespace

KeyframeBar::KeyframeBar(ProjectSession* session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("keyframes"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    previous_ = button("previous_key", translated("◀ Previous", "prop_previous_key"));
    next_ = button("next_key", translated("Next ▶", "prop_next_key"));
    add_ = button("add_key", translated("Add keyframe at playhead", "prop_add_key"));
    remove_ = button("remove_key", translated("Remove keyframe", "prop_remove_key"));
    easing_ = new QComboBox(this);
    easing_->setObjectName(QStringLiteral("easing"));
    easing_->addItem(translated("Linear", "prop_linear"));
    easing_->addItem(translated("Ease in", "prop_ease_in"));
    easing_->addItem(translated("Ease out", "prop_ease_out"));
    easing_->addItem(translated("Ease in/out", "prop_ease_in_out"));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("key_count"));
    grid->addWidget(add_, 0, 0, 1, 2);
    grid->addWidget(remove_, 1, 0, 1, 2);
    grid->addWidget(previous_, 2, 0);
    grid->addWidget(next_, 2, 1);
    grid->addWidget(new QLabel(translated("Interpolation", "prop_interpolation"), this), 3, 0);
    grid->addWidget(easing_, 3, 1);
    grid->addWidget(count_, 4, 0, 1, 2);
    connect(add_, &QPushButton::clicked, this, &KeyframeBar::addKey);
    connect(remove_, &QPushButton::clicked, this, &KeyframeBar::removeKey);
    connect(previous_, &QPushButton::clicked, this, [this] { goToKey(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { goToKey(1); });
    connect(easing_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &KeyframeBar::setEasing);
    // With no clip and no frame, the buttons and the box stay disabled and the count stays empty
    // until the owner calls follow().
    follow(0, std::nullopt);
}

// Looked up by id on each call instead of keeping a pointer across edits; id 0 stands for no clip.
const orxt::Clip* KeyframeBar::clip() const {
    return clip_ ? session_->project().clip(clip_) : nullptr;
}

int KeyframeBar::keyCount() const {
    const orxt::Clip* c = clip();
    return c ? static_cast<int>(c->keys.size()) : 0;
}

// Only an exact frame match counts: with keys at 10 and 20 and the source frame at 15 there is no
// key here. The result points into the clip's own key vector, which lets removeKey() and
// setEasing() get its index by subtracting keys.data().
const orxt::TransformKey* KeyframeBar::keyHere() const {
    const orxt::Clip* c = clip();
    if (!c || !frame_) return nullptr;
    for (const orxt::TransformKey& key : c->keys)
        if (key.frame == *frame_) return &key;
    return nullptr;
}

void KeyframeBar::follow(orxt::ClipId clipId, std::optional<int64_t> sourceFrame) {
    clip_ = clipId;
    frame_ = sourceFrame;
    const orxt::Clip* c = clip();
    const orxt::TransformKey* here = keyHere();
    // Moving the box to another row emits currentIndexChanged, which calls setEasing(); the flag
    // keeps a refresh from turning into an edit.
    filling_ = true;
    add_->setEnabled(c && frame_ && !here);
    remove_->setEnabled(here != nullptr);
    // Guards front() and back() against an empty list. They are the earliest and latest key only
    // while the list is sorted by frame: with keys at 10 and 40 and the source frame at 10,
    // Previous is off and Next is on.
    const bool keyed = c && !c->keys.empty() && frame_;
    previous_->setEnabled(keyed && c->keys.front().frame < *frame_);
    next_->setEnabled(keyed && c->keys.back().frame > *frame_);
    easing_->setEnabled(here != nullptr);
    // Without a key here, the disabled box rests on row 0, Linear.
    const auto index = here ? std::find(std::begin(kEasings), std::end(kEasings), here->easing) -
                                  std::begin(kEasings)
                            : 0;
    easing_->setCurrentIndex(static_cast<int>(index));
    count_->setText(c ? translated("%n keyframe(s)", "prop_key_count")
                            .replace(QStringLiteral("%n"), QString::number(c->keys.size()))
                      : QString());
    filling_ = false;
}

void KeyframeBar::setKeys(std::vector<orxt::TransformKey> keys) {
    const orxt::ClipId id = clip_;
    // A step of its own, apart from a drag or typing just before.
    session_->editor().endDrag();
    const orxt::Status s =
        session_->edit([&](orxt::Editor& e) { return e.setKeys(id, std::move(keys)); });
    // Ended once more, so that a following edit does not join this step either.
    session_->editor().endDrag();
    if (!s) emit statusMessage(s.message());
}

void KeyframeBar::addKey() {
    const orxt::Clip* c = clip();
    if (!c || !frame_ || keyHere()) return;
    std::vector<orxt::TransformKey> keys = c->keys;
    // What is shown at the playhead now, so adding a key changes no picture.
    const orxt::TransformKey key{*frame_, c->transformAt(*frame_), orxt::Easing::Linear};
    // Keeps the list in frame order, which follow() and goToKey() rely on: a key at 15 goes
    // between those at 10 and 20. An equal frame cannot occur, as keyHere() was checked above.
    keys.insert(std::upper_bound(keys.begin(), keys.end(), key,
                                 [](const auto& a, const auto& b) { return a.frame < b.frame; }),
                key);
    setKeys(std::move(keys));
}

void KeyframeBar::removeKey() {
    const orxt::Clip* c = clip();
    const orxt::TransformKey* here = keyHere();
    if (!c || !here) return;
    std::vector<orxt::TransformKey> keys = c->keys;
    // Copied now, since here points into the key list that the edit replaces.
    const orxt::Transform shown = here->value;
    // The copy has the same order as the clip's list, so the index of here is valid in both.
    keys.erase(keys.begin() + (here - c->keys.data()));
    if (keys.empty()) {
        // The last key gone, the clip keeps the place it had there.
        const orxt::ClipId id = clip_;
        session_->editor().endDrag();
        const orxt::Status s = session_->edit([&](orxt::Editor& e) {
            // Both changes share one edit call, and the transform is set only once the keys were
            // cleared; a failure of either is what gets reported.
            orxt::Status set = e.setKeys(id, {});
            return set ? e.setTransform(id, shown) : set;
        });
        session_->editor().endDrag();
        if (!s) emit statusMessage(s.message());
        return;
    }
    setKeys(std::move(keys));
}

void KeyframeBar::setEasing(int index) {
    const orxt::Clip* c = clip();
    const orxt::TransformKey* here = keyHere();
    // The index is -1 when a combo box has no current row, and 4 is the size of kEasings.
    if (filling_ || !c || !here || index < 0 || index >= 4) return;
    if (here->easing == kEasings[index]) return;
    std::vector<orxt::TransformKey> keys = c->keys;
    keys[static_cast<size_t>(here - c->keys.data())].easing = kEasings[index];
    setKeys(std::move(keys));
}

void KeyframeBar::goToKey(int direction) {
    const orxt::Clip* c = clip();
    if (!c || !frame_ || c->keys.empty()) return;
    // Keys ascend by frame, so going back the last match wins and going forward the first one
    // does. With keys at 10, 20 and 30 and the source frame at 25, -1 gives 20 and +1 gives 30.
    std::optional<int64_t> to;
    for (const orxt::TransformKey& key : c->keys) {
        if (direction < 0 && key.frame < *frame_) to = key.frame;
        if (direction > 0 && key.frame > *frame_ && !to) to = key.frame;
    }
    if (!to) return;
    const orxt::Project& p = session_->project();
    const auto place = p.find(clip_);
    if (!place) return;
    // The key's offset from source.start is added to the clip's start on the timeline. For a clip
    // at 100 with source.start 50 and duration 30, a key at 60 gives 110, while one at 90 would
    // give 140 and is held at 129.
    const int64_t start = p.track(place->track).startOf(place->index);
    // A key beyond the clip's ends (it was trimmed): the nearest frame inside.
    const int64_t frame =
        std::clamp<int64_t>(start + (*to - c->source.start), start, start + c->source.duration - 1);
    session_->setPlayhead(frame);
}

}  // namespace trackdesk
