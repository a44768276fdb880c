// The properties panel typed into as a person types: the selected clip's
// picture placed and its sound set through the project session, one undo
// step each, the fields following the selection and undo; a value the
// model refuses says why and leaves the clip as it was.
#include "properties_panel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>

#include "keyframe_bar.h"
#include "orxt/editor.h"
#include "orxt/otio_file.h"
#include "project_session.h"
#include "qt_app_environment.h"
#include "timeline_test_media.h"

ORX_QT_APP_ENVIRONMENT();

namespace trackdesk {
namespace {

class PropertiesPanelTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            session.edit([](orxt::Editor& e) { return e.addClips({fakeMovie("a.mp4", 10)}); }));
        picture = std::get<orxt::Clip>(session.project().track(0).items[0]).id;
        sound = std::get<orxt::Clip>(session.project().track(1).items[0]).id;
    }
    const orxt::Clip& clip(orxt::ClipId id) { return *session.project().clip(id); }

    ProjectSession session;
    PropertiesPanel panel{&session};
    orxt::ClipId picture = 0, sound = 0;
};

TEST_F(PropertiesPanelTest, NothingSelectedNothingToEdit) {
    EXPECT_EQ(panel.clip(), 0u);
    EXPECT_FALSE(panel.pictureGroup()->isEnabled());
    EXPECT_FALSE(panel.soundGroup()->isEnabled());
}

TEST_F(PropertiesPanelTest, TheSelectedPictureIsPlacedByItsFieldsInOneUndoStep) {
    session.setSelection({picture});
    ASSERT_TRUE(panel.pictureGroup()->isEnabled());
    EXPECT_DOUBLE_EQ(panel.field("width")->value(), 100);
    const QByteArray before = orxt::writeOtio(session.project());
    panel.field("width")->setValue(25);
    panel.field("height")->setValue(25);
    panel.field("x")->setValue(70);
    panel.field("rotation")->setValue(-15);
    panel.field("opacity")->setValue(80);
    const orxt::Transform& t = clip(picture).transform;
    EXPECT_DOUBLE_EQ(t.width, 0.25);
    EXPECT_DOUBLE_EQ(t.x, 0.7);
    EXPECT_DOUBLE_EQ(t.rotation, -15);
    EXPECT_DOUBLE_EQ(t.opacity, 0.8);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(orxt::writeOtio(session.project()), before);
    EXPECT_DOUBLE_EQ(panel.field("width")->value(), 100);  // the fields follow the undo
}

TEST_F(PropertiesPanelTest, ThePicturesSoundIsSetThroughItsLinkedClip) {
    session.setSelection({picture});
    ASSERT_TRUE(panel.soundGroup()->isEnabled());
    panel.field("volume")->setValue(50);
    panel.muteBox()->setChecked(true);
    panel.field("fade_in")->setValue(12);
    EXPECT_DOUBLE_EQ(clip(sound).volume, 0.5);
    EXPECT_TRUE(clip(sound).mute);
    EXPECT_EQ(clip(sound).fadeIn, session.project().unitsAtFrame(orxt::TrackKind::Audio, 12));
    session.setSelection({});
    EXPECT_FALSE(panel.soundGroup()->isEnabled());
    session.setSelection({sound});
    EXPECT_FALSE(panel.pictureGroup()->isEnabled());
    EXPECT_DOUBLE_EQ(panel.field("volume")->value(), 50);
    EXPECT_TRUE(panel.muteBox()->isChecked());
}

TEST_F(PropertiesPanelTest, ARefusedValueSaysWhyAndTheFieldsGoBack) {
    session.setSelection({picture});
    QSignalSpy said(&panel, &PropertiesPanel::statusMessage);
    panel.field("crop_left")->setValue(60);
    panel.field("crop_right")->setValue(60);  // nothing of the picture left
    ASSERT_EQ(said.count(), 1);
    EXPECT_TRUE(said.at(0).at(0).toString().contains(QLatin1String("crop")));
    EXPECT_DOUBLE_EQ(clip(picture).transform.cropRight, 0);
    EXPECT_DOUBLE_EQ(panel.field("crop_right")->value(), 0);
    EXPECT_DOUBLE_EQ(panel.field("crop_left")->value(), 60);
}

// Keyframes through the panel: added at the playhead holding what is shown
// there, set by typing while the clip has them, eased, stepped through,
// removed; each change one undo step, saved and read back as they were, the
// fields at a frame between keys showing the interpolation.
TEST_F(PropertiesPanelTest, KeyframesSetAtThePlayheadAnimateThePicture) {
    KeyframeBar* bar = panel.keyframes();
    session.setSelection({picture});
    session.setPlayhead(10);
    EXPECT_FALSE(bar->removeButton()->isEnabled());
    EXPECT_FALSE(bar->easingBox()->isEnabled());
    bar->addButton()->click();
    ASSERT_EQ(clip(picture).keys.size(), 1u);
    EXPECT_EQ(clip(picture).keys[0].frame, 10);
    EXPECT_FALSE(bar->addButton()->isEnabled());  // one is there
    panel.field("width")->setValue(50);
    panel.field("height")->setValue(50);
    // The key changed, not the still transform.
    EXPECT_DOUBLE_EQ(clip(picture).keys[0].value.width, 0.5);
    EXPECT_DOUBLE_EQ(clip(picture).transform.width, 1);

    session.setPlayhead(60);
    EXPECT_DOUBLE_EQ(panel.field("width")->value(), 50);  // the last key's, after it
    bar->addButton()->click();
    panel.field("x")->setValue(40);
    ASSERT_EQ(clip(picture).keys.size(), 2u);
    EXPECT_EQ(clip(picture).keys[1].frame, 60);
    EXPECT_DOUBLE_EQ(clip(picture).keys[1].value.x, 0.4);
    EXPECT_DOUBLE_EQ(clip(picture).keys[1].value.width, 0.5);

    bar->previousButton()->click();
    EXPECT_EQ(session.playhead(), 10);
    ASSERT_TRUE(bar->easingBox()->isEnabled());
    bar->easingBox()->setCurrentIndex(3);
    EXPECT_EQ(clip(picture).keys[0].easing, orxt::Easing::EaseInOut);
    // Half way between the keys, eased in and out: half way too; a fifth of
    // the way, 4 × 0.2³ of it.
    session.setPlayhead(35);
    EXPECT_NEAR(panel.field("x")->value(), 20, 0.005);
    session.setPlayhead(20);
    EXPECT_NEAR(panel.field("x")->value(), 40 * 4 * 0.008, 0.005);
    EXPECT_FALSE(bar->removeButton()->isEnabled());
    bar->nextButton()->click();
    EXPECT_EQ(session.playhead(), 60);
    EXPECT_FALSE(bar->nextButton()->isEnabled());

    // Saved and read back as they are.
    const auto read = orxt::readOtio(orxt::writeOtio(session.project()));
    ASSERT_TRUE(read);
    const orxt::ClipId again = std::get<orxt::Clip>(read.value().track(0).items[0]).id;
    EXPECT_EQ(read.value().clip(again)->keys, clip(picture).keys);

    // The easing was one step: undone, the key is linear again.
    const std::vector<orxt::TransformKey> eased = clip(picture).keys;
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(clip(picture).keys[0].easing, orxt::Easing::Linear);
    ASSERT_TRUE(session.redo());
    EXPECT_EQ(clip(picture).keys, eased);

    bar->removeButton()->click();
    ASSERT_EQ(clip(picture).keys.size(), 1u);
    bar->previousButton()->click();
    bar->removeButton()->click();
    // The last key gone, the picture stays where that key had it.
    EXPECT_TRUE(clip(picture).keys.empty());
    EXPECT_DOUBLE_EQ(clip(picture).transform.width, 0.5);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(clip(picture).keys.size(), 1u);
    EXPECT_DOUBLE_EQ(clip(picture).transform.width, 1);
}

}  // namespace
}  // namespace trackdesk
