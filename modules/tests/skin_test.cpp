/*
 * Checks that setting text maps to a Skin and back, and what applying a skin does to the running
 * application. The apply tests change the style and palette of the one QApplication shared by this
 * program and do not put them back, so none of them may assume the look it starts from.
 */
#include "skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>

#include "qt_app_environment.h"

ORX_QT_APP_ENVIRONMENT();

using skinset::Skin;

struct NameCase {
    const char* text;
    Skin skin;
    bool known;
};

class SkinNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SkinNameTest, ReadsTheSettingText) {
    // Starts as the opposite of the expected answer, so a call that leaves the flag unwritten
    // fails for known and unknown names alike.
    bool known = !GetParam().known;
    EXPECT_EQ(skinset::skinFromName(GetParam().text, &known), GetParam().skin);
    EXPECT_EQ(known, GetParam().known);
}

// Case and surrounding spaces do not matter. Empty or unknown text gives Dark with the flag false,
// which tells the fallback from a real "dark".
INSTANTIATE_TEST_SUITE_P(Texts, SkinNameTest,
                         ::testing::Values(NameCase{"dark", Skin::Dark, true},
                                           NameCase{" Native ", Skin::Native, true},
                                           NameCase{"NATIVE", Skin::Native, true},
                                           NameCase{"", Skin::Dark, false},
                                           NameCase{"solarized", Skin::Dark, false}));

TEST(SkinNameTest, NamesRoundTrip) {
    for (Skin s : {Skin::Dark, Skin::Native}) {
        bool known = false;
        EXPECT_EQ(skinset::skinFromName(skinset::skinName(s), &known), s);
        EXPECT_TRUE(known);
    }
}

class SkinApplyTest : public ::testing::Test {
protected:
    QApplication& app = QtAppEnvironment::app();
};

TEST_F(SkinApplyTest, DarkSkinUsesFusionAndDarkReadablePalette) {
    skinset::applySkin(app, Skin::Dark);
    EXPECT_EQ(app.style()->objectName().toLower(), "fusion");
    const QPalette p = QApplication::palette();
    EXPECT_LT(p.color(QPalette::Window).lightness(), 80);
    EXPECT_LT(p.color(QPalette::Base).lightness(), 80);
    // Text must stand out from what it is drawn on.
    EXPECT_GT(p.color(QPalette::WindowText).lightness() - p.color(QPalette::Window).lightness(),
              120);
    EXPECT_GT(p.color(QPalette::Text).lightness() - p.color(QPalette::Base).lightness(), 120);
    EXPECT_GT(p.color(QPalette::ButtonText).lightness() - p.color(QPalette::Button).lightness(),
              100);
}

// Compares with whatever look is in place, Fusion if the dark test ran before, so the two tests
// pass in either order.
TEST_F(SkinApplyTest, NativeSkinLeavesStyleAndPaletteAlone) {
    const QString style = app.style()->objectName();
    const QPalette before = QApplication::palette();
    skinset::applySkin(app, Skin::Native);
    EXPECT_EQ(app.style()->objectName(), style);
    EXPECT_EQ(QApplication::palette(), before);
}
