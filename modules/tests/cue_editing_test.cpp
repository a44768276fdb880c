// Cues edited on the timeline screen by double-clicks: the text in place
// (Enter keeps, Escape gives up), a new cue on an empty stretch up to the
// next one, the style dialog from the track's header.
#include "cue_editing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include "orxt/subtitle_track.h"
#include "project_session.h"
#include "qt_app_environment.h"
#include "subtitle_style_dialog.h"
#include "timeline_view.h"

// Drives cue editing through synthetic mouse and key events sent straight to a shown TimelineView,
// then reads the outcome back from the session's project. The fixture fills track 0 with two cues
// and fixes the zoom; its helpers turn milliseconds and cue numbers into points on the view. The
// tests share the fixture's session, so each starts from the same two cues with a gap from 3000 to
// 6000 ms between them.
ORX_QT_APP_ENVIRONMENT();

namespace trackdesk {
namespace {

class CueEditingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.edit([](orxt::Editor& e) {
            return e.addSubtitles(
                {{1000, 3000, QStringLiteral("first")}, {6000, 8000, QStringLiteral("second")}},
                QStringLiteral("Subtitles"), {});
        }));
        view = std::make_unique<TimelineView>(&session);
        editing = new CueEditing(view.get());
        view->resize(1600, 320);
        view->show();
        // The tests take click positions from the view's geometry, so the window has to be up
        // before they measure anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->setZoom(4.0, 0.0);  // 25 fps: 100 px a second
    }
    // Sends just the double-click event, without the press and release of a real one. sendEvent
    // delivers at once, so the result can be checked on the next line.
    void doubleClick(QPointF at) {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, view->mapToGlobal(at.toPoint()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }
    void key(QWidget* to, int code) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }
    std::vector<orxt::SubtitleCue> cues() const {
        return orxt::subtitleCues(session.project().track(0));
    }
    // Id of the n-th clip, counting from 0, or 0 when there are fewer. Items that are not clips
    // leave the count alone, because seen++ runs only once c is non-null.
    orxt::ClipId cueId(size_t n) const {
        size_t seen = 0;
        for (const orxt::Item& item : session.project().track(0).items)
            if (auto* c = std::get_if<orxt::Clip>(&item); c && seen++ == n) return c->id;
        return 0;
    }
    double yOfTrack() const {
        const TrackRow& row = view->layout().rows().at(*view->layout().rowOfTrack(0));
        return TimelineView::kRulerHeight + row.top + row.height / 2.0;
    }
    // Whole frames at 25 fps: 4400 ms is frame 110 exactly. The division drops remainders, so a
    // time off the 40 ms grid lands on the frame before.
    double xOfMs(int64_t ms) const {
        return view->trackArea().left() + view->scale().xAt(ms * 25 / 1000);
    }

    // Declared before the view, so it is destroyed after the view that points to it.
    ProjectSession session;
    std::unique_ptr<TimelineView> view;
    CueEditing* editing = nullptr;
};

TEST_F(CueEditingTest, ADoubleClickEditsTheTextInPlaceAndEnterKeepsIt) {
    const size_t before = session.editor().history().count();
    doubleClick(view->clipRect(cueId(0)).center());
    QPlainTextEdit* editor = editing->openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("first"));
    editor->setPlainText(QStringLiteral("改过的一句\nedited"));
    key(editor, Qt::Key_Return);
    EXPECT_FALSE(editing->openEditor());
    EXPECT_EQ(cues()[0].text, QStringLiteral("改过的一句\nedited"));
    // The whole edit is one history entry, however much text changed.
    EXPECT_EQ(session.editor().history().count(), before + 1);
    EXPECT_EQ(cues()[0].startMs, 1000);
}

TEST_F(CueEditingTest, EscapeGivesTheEditUp) {
    doubleClick(view->clipRect(cueId(1)).center());
    ASSERT_TRUE(editing->openEditor());
    editing->openEditor()->setPlainText(QStringLiteral("not kept"));
    key(editing->openEditor(), Qt::Key_Escape);
    EXPECT_EQ(cues()[1].text, QStringLiteral("second"));
}

TEST_F(CueEditingTest, ADoubleClickOnAnEmptyStretchAddsACueUpToTheNext) {
    doubleClick(QPointF(xOfMs(4400), yOfTrack()));
    ASSERT_TRUE(editing->openEditor());
    editing->openEditor()->setPlainText(QStringLiteral("新的 new"));
    // The keypad's Enter; the first test covers Return.
    key(editing->openEditor(), Qt::Key_Enter);
    ASSERT_EQ(cues().size(), 3u);
    // The start comes from the click, the end from the start of the next cue.
    EXPECT_EQ(cues()[1], (orxt::SubtitleCue{4400, 6000, QStringLiteral("新的 new")}));
}

TEST_F(CueEditingTest, ADoubleClickOnTheHeaderOpensTheStyleDialog) {
    doubleClick(QPointF(10, yOfTrack()));
    SubtitleStyleDialog* dialog = nullptr;
    // The dialog is not handed out by CueEditing, so it is looked up among the visible top-level
    // windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<SubtitleStyleDialog*>(w); d && d->isVisible()) dialog = d;
    ASSERT_TRUE(dialog);
    orxt::SubtitleStyle style = dialog->style();
    style.sizePx = 64;
    dialog->setStyle(style);
    dialog->accept();
    EXPECT_EQ(session.project().track(0).style.sizePx, 64);
}

}  // namespace
}  // namespace trackdesk
