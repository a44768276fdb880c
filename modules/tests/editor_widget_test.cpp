// The editor widget in a window of its own, driven like a person would: keys,
// thumbnail clicks, resizing.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMap>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "editor_widget.h"
#include "preview_view.h"
#include "qt_app_environment.h"
#include "thumbnail_strip.h"

ORX_QT_APP_ENVIRONMENT();

namespace {

constexpr int kDeadlineMs = 20000;

class EditorWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor = new trackdesk::EditorWidget(window.statusBar());
        window.setCentralWidget(editor);
        window.resize(1000, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        editor->loadMovie(qEnvironmentVariable("ORX_MEDIA_DIR") + QStringLiteral("/sample.mp4"));
        ASSERT_TRUE(waitFor([this] { return state().value("loaded") == "1"; }));
    }

    QMap<QString, QString> state() const {
        QMap<QString, QString> out;
        for (const QString& kv : editor->state()) out.insert(kv.section('=', 0, 0), kv.section('=', 1));
        return out;
    }
    int value(const char* key) const { return state().value(QLatin1String(key)).toInt(); }

    template <typename F>
    bool waitFor(F done) {
        return QTest::qWaitFor(done, kDeadlineMs);
    }

    QMainWindow window;
    trackdesk::EditorWidget* editor = nullptr;
};

TEST_F(EditorWidgetTest, ArrowKeysStepFramesAndSpaceTogglesPlayback) {
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(value("position"), 40);
    EXPECT_EQ(value("shown"), 40);
    QTest::keyClick(&window, Qt::Key_Right);
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(value("position"), 40);
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::keyClick(&window, Qt::Key_Left);  // not before the first frame
    EXPECT_EQ(value("position"), 0);

    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(value("playing"), 1);
    EXPECT_TRUE(waitFor([this] { return value("position") > 0; }));
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(value("playing"), 0);
}

TEST_F(EditorWidgetTest, ClickingAThumbnailSeeksToItsTime) {
    auto* strip = editor->findChild<trackdesk::ThumbnailStrip*>();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(waitFor([strip] { return strip->ready() == 10; }));
    const QList<QToolButton*> buttons = strip->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 10);
    // Thumbnails sit in the middle of ten equal spans of the 10 s movie.
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    EXPECT_EQ(value("position"), 2500);
    QTest::mouseClick(buttons[9], Qt::LeftButton);
    EXPECT_EQ(value("position"), 9500);
}

TEST_F(EditorWidgetTest, PreviewStaysFittedAndCentredWhenResized) {
    auto* view = editor->findChild<trackdesk::PreviewView*>();
    ASSERT_NE(view, nullptr);
    for (const QSize size : {QSize(1000, 700), QSize(1400, 600), QSize(700, 900)}) {
        window.resize(size);
        ASSERT_TRUE(waitFor([&] { return window.size() == size; }));
        QApplication::processEvents();
        const QRect viewport = view->viewport()->rect();
        const QRect picture = view->itemRectInViewport();
        // 16:9 kept, touching two opposite sides, centred.
        EXPECT_NEAR(double(picture.width()) / picture.height(), 16.0 / 9.0, 0.02);
        EXPECT_TRUE(std::abs(picture.width() - viewport.width()) <= 1 ||
                    std::abs(picture.height() - viewport.height()) <= 1);
        EXPECT_NEAR(picture.center().x(), viewport.center().x(), 1);
        EXPECT_NEAR(picture.center().y(), viewport.center().y(), 1);
    }
}

}  // namespace
