// The timeline screen driven as a person drives it: pointer events on the
// widget trim, move, select and place the playhead, the keys split, remove,
// undo and zoom, a file dropped goes in where it lands, and pictures and
// sound outlines of real files come in the background.
#include "timeline_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <memory>

#include "event_wait.h"
#include "key_table.h"
#include "orxt/editor.h"
#include "orxt/otio_file.h"
#include "project_session.h"
#include "qt_app_environment.h"
#include "timeline_drop.h"
#include "timeline_media.h"
#include "timeline_test_media.h"
#include "workspace.h"

ORX_QT_APP_ENVIRONMENT();

namespace trackdesk {
namespace {

using orxt::ClipId;

// Ten seconds of media at 25 fps played from 2 s to 6 s: 100 frames with 50
// to spare at each end.
orxt::MediaInfo movie(const QString& name) {
    orxt::MediaInfo m = fakeMovie(name, 10);
    m.markIn = orxt::RationalTime{2, {1, 1}};
    m.markOut = orxt::RationalTime{6, {1, 1}};
    return m;
}

class TimelineViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.edit([](orxt::Editor& e) {
            return e.addClips({movie("a.mp4"), movie("b.mp4"), movie("c.mp4")});
        }));
        const auto& items = session.project().track(0).items;
        a = std::get<orxt::Clip>(items[0]).id;
        b = std::get<orxt::Clip>(items[1]).id;
        c = std::get<orxt::Clip>(items[2]).id;
        view = std::make_unique<TimelineView>(&session);
        view->resize(3500, 320);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->setZoom(10.0, 0.0);
    }

    // The pointer as a hand moves it, with the keys held all the way.
    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view->mapToGlobal(at.toPoint()),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, keys);
        QApplication::sendEvent(view.get(), &event);
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, from, keys);
        for (int step = 1; step <= 4; ++step)
            mouse(QEvent::MouseMove, from + (to - from) * step / 4.0, keys);
        mouse(QEvent::MouseButtonRelease, to, keys);
    }
    // A key pressed and let go over the timeline.
    void key(int code, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, code, keys);
            QApplication::sendEvent(view.get(), &event);
        }
    }
    QPointF outEdge(ClipId clip) const {
        const QRectF r = view->clipRect(clip);
        return QPointF(r.right(), r.center().y());
    }
    QPointF inEdge(ClipId clip) const {
        const QRectF r = view->clipRect(clip);
        return QPointF(r.left(), r.center().y());
    }
    const orxt::Clip& clip(ClipId id) const { return *session.project().clip(id); }
    int64_t startOf(ClipId id) const {
        const auto place = *session.project().find(id);
        return session.project().track(place.track).startOf(place.index);
    }
    size_t steps() { return session.editor().history().index(); }

    ProjectSession session;
    std::unique_ptr<TimelineView> view;
    ClipId a = 0, b = 0, c = 0;
};

struct TrimCase {
    double pixelsPerFrame;
    double pixels;
    int64_t frames;
};

class TrimByDrag : public TimelineViewTest, public testing::WithParamInterface<TrimCase> {};

TEST_P(TrimByDrag, AnEdgeDraggedByPixelsMovesByTheirFramesInOneUndoStep) {
    const TrimCase& t = GetParam();
    view->setZoom(t.pixelsPerFrame, 0.0);
    const size_t before = steps();
    // b's out edge, earlier: room opens before c.
    drag(outEdge(b), outEdge(b) + QPointF(-t.pixels, 0), Qt::ShiftModifier);
    EXPECT_EQ(clip(b).source.duration, 100 - t.frames);
    EXPECT_EQ(clip(b).source.start, 50);
    EXPECT_EQ(startOf(c), 200);
    EXPECT_EQ(steps(), before + 1);
    // Then b's in edge into the gap left by a's out edge.
    drag(outEdge(a), outEdge(a) + QPointF(-t.pixels, 0), Qt::ShiftModifier);
    drag(inEdge(b), inEdge(b) + QPointF(-t.pixels, 0), Qt::ShiftModifier);
    EXPECT_EQ(startOf(b), 100 - t.frames);
    EXPECT_EQ(clip(b).source.start, 50 - t.frames);
    EXPECT_EQ(steps(), before + 3);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(startOf(b), 100);
}

INSTANTIATE_TEST_SUITE_P(Zooms, TrimByDrag,
                         testing::Values(TrimCase{10.0, 30.0, 3}, TrimCase{10.0, 10.0, 1},
                                         TrimCase{4.0, 12.0, 3}, TrimCase{0.5, 10.0, 20},
                                         TrimCase{40.0, 80.0, 2}));

TEST_F(TimelineViewTest, ATrimStopsAtTheEndOfTheMedia) {
    // c's out edge, later: the media holds 100 frames after it; the drag asks 150.
    drag(outEdge(c), outEdge(c) + QPointF(1500, 0), Qt::ShiftModifier);
    EXPECT_EQ(clip(c).source.end(), 250);
    EXPECT_EQ(clip(c).source.duration, 200);
}

TEST_F(TimelineViewTest, AnEdgeSnapsToThePlayheadUnlessShiftIsHeld) {
    session.setPlayhead(195);
    drag(outEdge(b), outEdge(b) + QPointF(-40, 0));  // 196 wanted, 195 within 8 px
    EXPECT_EQ(clip(b).source.duration, 95);
    ASSERT_TRUE(session.undo());
    drag(outEdge(b), outEdge(b) + QPointF(-40, 0), Qt::ShiftModifier);
    EXPECT_EQ(clip(b).source.duration, 96);
}

TEST_F(TimelineViewTest, ADraggedClipMovesToTheTrackOfItsKindUnderThePointer) {
    ASSERT_TRUE(session.edit([](orxt::Editor& e) { return e.addTrack(orxt::TrackKind::Video); }));
    const QRectF upper =
        view->clipRect(a).translated(0, -TimelineLayout::heightOf(orxt::TrackKind::Video));
    const QPointF from = view->clipRect(c).center();
    // Up onto Video 2 and 50 px (5 frames) on.
    drag(from, QPointF(from.x() + 50, upper.center().y()), Qt::ShiftModifier);
    const auto place = session.project().find(c);
    ASSERT_TRUE(place);
    EXPECT_EQ(session.project().track(place->track).kind, orxt::TrackKind::Video);
    EXPECT_NE(place->track, 0u);
    EXPECT_EQ(startOf(c), 205);
    // Its sound went along, on its own track.
    const auto sound = session.project().linkedGroup(c);
    ASSERT_EQ(sound.size(), 2u);
    for (ClipId id : sound)
        if (id != c)
            EXPECT_EQ(session.project().frameAtUnits(orxt::TrackKind::Audio, startOf(id)), 205);
    // Dragged over an audio track a picture stays on its track.
    const QPointF back = view->clipRect(c).center();
    const QRectF audio = view->clipRect(sound[0] == c ? sound[1] : sound[0]);
    drag(back, QPointF(back.x() + 100, audio.center().y()), Qt::ShiftModifier);
    EXPECT_EQ(session.project().find(c)->track, place->track);
    EXPECT_EQ(startOf(c), 215);
}

TEST_F(TimelineViewTest, AMoveIntoAnotherClipIsRefusedAndSaysWhy) {
    QStringList said;
    QObject::connect(view.get(), &TimelineView::statusMessage,
                     [&](const QString& t) { said << t; });
    const QPointF from = view->clipRect(c).center();
    // Over the whole of b and into a: no one edge to overlap into a transition.
    drag(from, from + QPointF(-1500, 0), Qt::ShiftModifier);
    EXPECT_EQ(startOf(c), 200);
    EXPECT_FALSE(said.isEmpty());
}

TEST_F(TimelineViewTest, AMoveOverTheEndOfTheClipBeforeOverlapsIntoATransition) {
    const QPointF from = view->clipRect(c).center();
    // 50 frames over b's end: the cut goes to the middle of the overlap.
    drag(from, from + QPointF(-500, 0), Qt::ShiftModifier);
    EXPECT_EQ(startOf(c), 175);
    const auto& items = session.project().track(0).items;
    ASSERT_EQ(items.size(), 4u);
    const auto& t = std::get<orxt::Transition>(items[2]);
    EXPECT_EQ(t.inOffset + t.outOffset, 50);
    EXPECT_EQ(session.editor().history().undoText(), "Overlap into a transition");
}

const orxt::Transition* transitionAfter(const ProjectSession& s, ClipId clip) {
    const auto place = s.project().find(clip);
    const auto& items = s.project().track(place->track).items;
    return place->index + 1 < items.size() ? std::get_if<orxt::Transition>(&items[place->index + 1])
                                           : nullptr;
}

TEST_F(TimelineViewTest, TPutsADissolveOfASecondOnTheCutAtThePlayheadAndShiftTAFade) {
    session.setPlayhead(101);  // a frame (ten pixels) from the cut between a and b
    key(Qt::Key_T);
    const orxt::Transition* t = transitionAfter(session, a);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->inOffset + t->outOffset, 25);
    EXPECT_EQ(t->kind, orxt::TransitionKind::Dissolve);
    const size_t before = steps();
    key(Qt::Key_T, Qt::ShiftModifier);
    EXPECT_EQ(transitionAfter(session, a)->kind, orxt::TransitionKind::FadeBlack);
    EXPECT_EQ(steps(), before + 1);
    // Selected by a click on it, Delete takes it out alone.
    const QRectF box = view->transitionBox(a);
    mouse(QEvent::MouseButtonPress, box.center());
    mouse(QEvent::MouseButtonRelease, box.center());
    EXPECT_TRUE(session.selection().empty());
    key(Qt::Key_Delete);
    EXPECT_EQ(transitionAfter(session, a), nullptr);
    EXPECT_EQ(session.project().track(0).items.size(), 3u) << "its clips stay";
    // Its right edge (13 frames after the cut) dragged 10 frames (100 px)
    // on: as far each side of the cut, 46 frames.
    ASSERT_TRUE(session.undo());
    const QRectF again = view->transitionBox(a);
    const QPointF edge(again.right(), again.center().y());
    drag(edge, edge + QPointF(100, 0), Qt::ShiftModifier);
    EXPECT_EQ(transitionAfter(session, a)->inOffset + transitionAfter(session, a)->outOffset, 46);
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(transitionAfter(session, a)->inOffset + transitionAfter(session, a)->outOffset, 25)
        << "the whole drag is one undo step";
}

struct RoomCase {
    const char* name;
    int64_t markInMs;  // of the second clip: what it has before its start
    int64_t frames;    // the transition made, 0: none
    const char* said;
};

class TransitionRoomTest : public testing::TestWithParam<RoomCase> {};

TEST_P(TransitionRoomTest, TheKeysTransitionIsAsLongAsTheMediaAllowsAndTheStatusBarSaysSo) {
    ProjectSession session;
    // The first clip has a second after its end; the second what the case says.
    orxt::MediaInfo first = fakeMovie("a.mp4", 4);
    first.markOut = orxt::RationalTime{3, {1, 1}};
    orxt::MediaInfo second = fakeMovie("b.mp4", 4);
    second.markIn = orxt::RationalTime{GetParam().markInMs, {1000, 1}};
    ASSERT_TRUE(session.edit([&](orxt::Editor& e) { return e.addClips({first, second}); }));
    const ClipId before = std::get<orxt::Clip>(session.project().track(0).items[0]).id;
    TimelineView view(&session);
    QStringList said;
    QObject::connect(&view, &TimelineView::statusMessage, [&](const QString& t) { said << t; });
    session.setPlayhead(75);
    view.run(orxkeys::KeyCommand::AddDissolve);
    const orxt::Transition* t = transitionAfter(session, before);
    EXPECT_EQ(t ? t->inOffset + t->outOffset : 0, GetParam().frames);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QLatin1String(GetParam().said))) << said[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Handles, TransitionRoomTest,
    testing::Values(RoomCase{"None", 0, 0, "No room for a transition"},
                    RoomCase{"FourFramesBefore", 160, 8, "The transition is 8 frames"}),
    [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

TEST_F(TimelineViewTest, ClicksSelectTheRulerMovesThePlayhead) {
    const QPointF inB = view->clipRect(b).center();
    mouse(QEvent::MouseButtonPress, inB);
    mouse(QEvent::MouseButtonRelease, inB);
    EXPECT_EQ(session.selection(), session.project().linkedGroup(b));
    const QPointF inC = view->clipRect(c).center();
    mouse(QEvent::MouseButtonPress, inC, Qt::ControlModifier);
    mouse(QEvent::MouseButtonRelease, inC, Qt::ControlModifier);
    EXPECT_EQ(session.selection().size(), 4u);
    mouse(QEvent::MouseButtonPress, QPointF(view->clipRect(c).right() + 50, inC.y()));
    mouse(QEvent::MouseButtonRelease, QPointF(view->clipRect(c).right() + 50, inC.y()));
    EXPECT_TRUE(session.selection().empty());
    // The ruler: frame 123's span holds x = 1234 px.
    const QPointF ruler(view->trackArea().left() + 1234, TimelineView::kRulerHeight / 2);
    mouse(QEvent::MouseButtonPress, ruler);
    EXPECT_EQ(session.playhead(), 123);
    mouse(QEvent::MouseMove, ruler + QPointF(-600, 0));
    mouse(QEvent::MouseButtonRelease, ruler + QPointF(-600, 0));
    EXPECT_EQ(session.playhead(), 63);
}

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool selectB;
    // Video 1 afterwards: start and length of each item, gaps negative.
    std::vector<std::pair<int64_t, int64_t>> layout;
};

class TimelineKeys : public TimelineViewTest, public testing::WithParamInterface<KeyCase> {};

std::vector<std::pair<int64_t, int64_t>> layoutOf(const orxt::Track& track) {
    std::vector<std::pair<int64_t, int64_t>> out;
    int64_t at = 0;
    for (const auto& item : track.items) {
        const int64_t d = orxt::itemDuration(item);
        out.push_back({at, std::holds_alternative<orxt::Gap>(item) ? -d : d});
        at += d;
    }
    return out;
}

TEST_P(TimelineKeys, TheKeyEditsAndUndoRestores) {
    session.setPlayhead(130);
    if (GetParam().selectB) session.setSelection(session.project().linkedGroup(b));
    const QByteArray before = orxt::writeOtio(session.project());
    key(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(layoutOf(session.project().track(0)), GetParam().layout);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(orxt::writeOtio(session.project()), before);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(layoutOf(session.project().track(0)), GetParam().layout);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TimelineKeys,
    testing::Values(
        KeyCase{"Split",
                Qt::Key_S,
                Qt::NoModifier,
                false,
                {{0, 100}, {100, 30}, {130, 70}, {200, 100}}},
        KeyCase{"Lift", Qt::Key_Delete, Qt::NoModifier, true, {{0, 100}, {100, -100}, {200, 100}}},
        KeyCase{"RippleDelete", Qt::Key_Delete, Qt::ShiftModifier, true, {{0, 100}, {100, 100}}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(TimelineViewTest, CtrlIAddsAVideoTrackAboveAndUndoTakesItAway) {
    const size_t tracks = session.project().tracks.size();
    key(Qt::Key_I, Qt::ControlModifier);
    ASSERT_EQ(session.project().tracks.size(), tracks + 1);
    EXPECT_EQ(session.project().tracks.back()->kind, orxt::TrackKind::Video);
    EXPECT_EQ(session.project().tracks.back()->name, QStringLiteral("Video 2"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(session.project().tracks.size(), tracks);
}

// A selection away from the playhead (the clip just trimmed) does not keep
// S from splitting the clip under it.
TEST_F(TimelineViewTest, SplitTakesTheClipUnderThePlayheadWhenNoneSelectedIsThere) {
    session.setSelection(session.project().linkedGroup(a));
    session.setPlayhead(250);
    key(Qt::Key_S);
    EXPECT_EQ(
        layoutOf(session.project().track(0)),
        (std::vector<std::pair<int64_t, int64_t>>{{0, 100}, {100, 100}, {200, 50}, {250, 50}}));
}

TEST_F(TimelineViewTest, ZoomKeysAndTheWheelKeepTheirAnchor) {
    session.setPlayhead(50);  // at x = 500
    key(Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(view->scale().pixelsPerFrame(), 10.0 * TimelineView::kKeyZoom);
    EXPECT_NEAR(view->scale().xAt(50), 500.0, 1e-6);
    key(Qt::Key_Minus);
    EXPECT_NEAR(view->scale().pixelsPerFrame(), 10.0, 1e-9);
    // Ctrl+wheel, one notch about the pointer at frame 85.
    view->setZoom(20.0, 1000.0);
    const QPointF at(view->trackArea().left() + 700.0, view->clipRect(c).center().y());
    QWheelEvent wheel(at, view->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &wheel);
    EXPECT_DOUBLE_EQ(view->scale().pixelsPerFrame(), 20.0 * TimelineView::kWheelZoom);
    EXPECT_NEAR((700.0 + view->scale().scroll()) / view->scale().pixelsPerFrame(), 85.0, 1e-6);
    // The wheel alone scrolls.
    const double scroll = view->scale().scroll();
    QWheelEvent plain(at, view->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &plain);
    EXPECT_GT(view->scale().scroll(), scroll);
    key(Qt::Key_Backslash);
    EXPECT_NEAR(view->scale().pixelsPerFrame() * 300, view->trackArea().width(), 1e-6);
}

QString sampleMovie() {
    return qEnvironmentVariable("ORX_MEDIA_DIR") + QStringLiteral("/sample.mp4");
}

TEST_F(TimelineViewTest, AFileDroppedInsideAClipGoesInAtItsNearerEdge) {
    QMimeData data;
    data.setData(QLatin1String(kMediaMime), sampleMovie().toUtf8());
    EXPECT_EQ(droppedFiles(&data), QStringList{sampleMovie()});
    // Dropped at frame 170, inside b [100, 200): goes in at 200, before c.
    QStringList said;
    QObject::connect(view.get(), &TimelineView::statusMessage,
                     [&](const QString& t) { said << t; });
    view->setZoom(40.0, 6000.0);
    const QPointF place(view->trackArea().left() + 805.0, view->clipRect(b).center().y());
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the widget: QApplication hands a drop only to a window
    // that a drag of its own system entered first.
    static_cast<QObject*>(view.get())->event(&drop);
    const auto& items = session.project().track(0).items;
    ASSERT_EQ(items.size(), 4u) << said.join(' ').toStdString();
    EXPECT_EQ(std::get<orxt::Clip>(items[2]).name, QStringLiteral("sample.mp4"));
    EXPECT_EQ(session.project().track(0).startOf(2), 200);
    EXPECT_EQ(std::get<orxt::Clip>(items[3]).id, c);
    QMimeData urls;
    urls.setUrls(
        {QUrl::fromLocalFile(sampleMovie()), QUrl(QStringLiteral("https://example.org/a.mp4"))});
    EXPECT_EQ(droppedFiles(&urls), QStringList{sampleMovie()});
}

TEST(TimelineMediaTest, PicturesAndSoundComeInTheBackgroundOnceEach) {
    TimelineMedia media;
    int changes = 0;
    QObject::connect(&media, &TimelineMedia::changed, [&] { ++changes; });
    EXPECT_TRUE(media.thumbnail(sampleMovie(), 1000).isNull());
    EXPECT_EQ(media.waveform(sampleMovie(), 10.0), nullptr);
    EXPECT_EQ(media.waiting(), 2);
    ASSERT_TRUE(waitFor([&] { return media.waiting() == 0; }, 30000));
    const QImage picture = media.thumbnail(sampleMovie(), 1000);
    ASSERT_FALSE(picture.isNull());
    EXPECT_LE(picture.height(), TimelineMedia::kThumbnailHeight);
    const Waveform* sound = media.waveform(sampleMovie(), 10.0);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->high.size(), 10 * TimelineMedia::kWaveformColumnsPerSecond);
    EXPECT_EQ(media.thumbnailsMade(), 1);
    EXPECT_EQ(media.waiting(), 0);
    EXPECT_TRUE(media.offline(QStringLiteral("/no/such/file.mp4")));
    EXPECT_TRUE(media.thumbnail(QStringLiteral("/no/such/file.mp4"), 0).isNull());
    EXPECT_EQ(media.waiting(), 0);
}

// A text clip plays no file: it shows its text, not the offline mark.
TEST(TimelineViewTextTest, ATextClipShowsItsTextAndIsNotOffline) {
    ProjectSession session;
    ASSERT_TRUE(session.edit([](orxt::Editor& e) { return e.addClips({fakeMovie("a.mp4", 2)}); }));
    ASSERT_TRUE(session.edit([](orxt::Editor& e) {
        return e.addText(QStringLiteral("Hello"), orxt::TextStyle(), 0, 60, 40);
    }));
    TimelineView view(&session);
    view.resize(1400, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setZoom(10.0, 0.0);
    const auto& items = session.project().track(0).items;
    const QRectF box = view.clipRect(std::get<orxt::Clip>(items.back()).id);
    const QImage shown = view.grab().toImage();
    // The lower part of the box: the picture clips' blue, not the offline red.
    const QColor fill = shown.pixelColor(QPoint(int(box.center().x()), int(box.bottom()) - 6));
    EXPECT_GT(fill.blue(), fill.red()) << fill.name().toStdString();
    EXPECT_EQ(view.media().waiting(), 0);
}

// Where a cut needs no encoding (each group of pictures' first frame) is
// read once per file in the background and marked on the picture clips.
TEST(TimelineMediaTest, CleanCutsAreMarkedOnPictureClips) {
    const QString file = qEnvironmentVariable("ORX_MEDIA_DIR") + QStringLiteral("/cut_gop25.mp4");
    ProjectSession session;
    orxt::MediaInfo m = fakeMovie(QStringLiteral("cut_gop25.mp4"), 6);
    m.path = file;
    ASSERT_TRUE(session.edit([&](orxt::Editor& e) { return e.addClips({m}); }));
    TimelineView view(&session);
    view.resize(1800, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setZoom(10.0, 0.0);
    view.grab();  // asks for what the clips show
    ASSERT_TRUE(waitFor([&] { return view.media().waiting() == 0; }, 30000));
    const TimelineMedia::CutFrames* cuts = view.media().cutFrames(file);
    ASSERT_NE(cuts, nullptr);
    EXPECT_EQ(cuts->frames, (std::vector<int64_t>{0, 25, 50, 75, 100, 125}));
    EXPECT_EQ(cuts->rate, (orxt::Rate{25, 1}));
    const QImage shown = view.grab().toImage();
    const auto picture = session.project().track(0).items;
    const QRectF box = view.clipRect(std::get<orxt::Clip>(picture[0]).id);
    const QColor mark(255, 220, 90);
    for (int frame : {25, 50, 125}) {
        const QColor at =
            shown.pixelColor(QPoint(view.trackArea().left() + frame * 10, int(box.bottom()) - 3));
        EXPECT_EQ(at, mark) << "frame " << frame;
    }
    EXPECT_NE(shown.pixelColor(QPoint(view.trackArea().left() + 37 * 10, int(box.bottom()) - 3)),
              mark);
}

// The widget set before the window is first shown takes the placeholder's
// place and shows with the window (a splitter hides a widget put in place of
// one that is not on screen yet).
TEST(TimelineInTheWorkspaceTest, TheTimelineSetBeforeTheWindowShowsShowsWithIt) {
    Workspace workspace(nullptr);
    auto* timeline = new TimelineView(workspace.session());
    workspace.setTimelineWidget(timeline);
    workspace.resize(1280, 760);
    workspace.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&workspace));
    EXPECT_TRUE(timeline->isVisible());
    EXPECT_GE(timeline->height(), timeline->minimumHeight());
    EXPECT_LE(timeline->geometry().bottom(), workspace.height());
}

}  // namespace
}  // namespace trackdesk
