// The transform handles on the project monitor in the real program: the
// picture in picture of a two-track project selected, its corner dragged with
// Shift on the monitor, the transform saved as the drag left it, in one undo
// step; on a clip with keyframes the drag sets the keyframe at the playhead.
// View > Properties shows the selected clip's properties, whose keyframe
// buttons and fields set what the file then holds.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "app_session.h"
#include "orxt/otio_file.h"
#include "orxt/project.h"

namespace {

constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;

// The picture in picture: half the width and height, its top left at the middle.
orxt::Transform pipBox() {
    orxt::Transform t;
    t.x = t.y = 0.45;
    t.width = t.height = 0.5;
    return t;
}

// sample.mp4 (1280 × 720 at 25) over 100 frames on the main track, and again
// on a track above it as the picture in picture, with these keyframes.
QString writeTwoTracks(const QString& dir, const std::vector<orxt::TransformKey>& keys = {}) {
    const QString movie = mediaFile(QStringLiteral("sample.mp4"));
    orxt::Project project;
    project.format = {1280, 720, {25, 1}, 48000, true};
    const size_t main = project.addTrack(orxt::TrackKind::Video, QStringLiteral("V1"));
    const size_t upper = project.addTrack(orxt::TrackKind::Video, QStringLiteral("V2"));
    orxt::Clip clip;
    clip.name = QStringLiteral("sample.mp4");
    clip.mediaUrl = movie;
    clip.source = {0, 100};
    project.editTrack(main).items.push_back(clip);
    clip.source = {100, 100};
    clip.transform = pipBox();
    clip.keys = keys;
    project.editTrack(upper).items.push_back(clip);
    const QString file = QDir(dir).filePath(QStringLiteral("pip.otio"));
    return orxt::saveProject(project, file) ? file : QString();
}

// Opens it on the Project monitor, selects the picture in picture and puts
// the playhead on frame 50; its id once its handles are on show.
QString openAndSelectPip(AppSession& app, const QString& otio) {
    if (!app.started() || otio.isEmpty()) return {};
    if (app.command(QStringLiteral("trackdesk.program.open ") + otio) != QStringList{"ok"})
        return {};
    QString pip;
    for (const QString& line : app.command(QStringLiteral("trackdesk.clips")))
        if (line.section(':', 0, 0) == "1") pip = line.section(':', 1, 1);
    if (pip.isEmpty()) return {};
    app.command(QStringLiteral("trackdesk.edit select ") + pip);
    app.command(QStringLiteral("trackdesk.edit playhead 50"));
    const bool shown = app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [&](const State& s) { return s.value("handles") == pip && s.value("shown") == "50"; },
        kDeadlineMs);
    return shown ? pip : QString();
}

State monitor(AppSession& app) { return app.state(QStringLiteral("trackdesk.program.state")); }

QString mouse(AppSession& app, const QString& what) {
    return app.command(QStringLiteral("trackdesk.program.mouse ") + what).value(0);
}

// The upper track's clip as the saved file holds it.
orxt::Clip savedPip(AppSession& app, const QString& file) {
    if (app.command(QStringLiteral("trackdesk.saveAs ") + file) != QStringList{"1"}) return {};
    const auto project = orxt::loadProject(file);
    if (!project || project.value().tracks.size() < 2) return {};
    return std::get<orxt::Clip>(project.value().track(1).items.at(0));
}

TEST(TransformHandlesE2eTest, ACornerDraggedWithShiftResizesThePipKeepingItsAspect) {
    QTemporaryDir dir;
    AppSession app;
    const QString pip = openAndSelectPip(app, writeTwoTracks(dir.path()));
    ASSERT_FALSE(pip.isEmpty());
    const QString before = app.state(QStringLiteral("trackdesk.project")).value("undo");

    // The bottom-right corner, at (1216, 684) of the frame, pulled in and down.
    EXPECT_EQ(mouse(app, "press 1216 684 shift"), "1");
    for (int i = 1; i <= 4; ++i) {
        const int before = monitor(app).value("pictures").toInt();
        EXPECT_EQ(
            mouse(app, QStringLiteral("move %1 %2 shift").arg(1216 - 29 * i).arg(684 + 4 * i)),
            "1");
        // The monitor shows the picture as the drag has it so far.
        EXPECT_TRUE(app.waitForState(
            QStringLiteral("trackdesk.program.state"),
            [&](const State& st) { return st.value("pictures").toInt() > before; }, kDeadlineMs));
    }
    EXPECT_EQ(mouse(app, "release 1100 700 shift"), "1");
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.program.grab ") +
                          dir.filePath(QStringLiteral("handles.png"))),
              QStringList{"1"});

    const orxt::Clip saved = savedPip(app, dir.filePath(QStringLiteral("dragged.otio")));
    const orxt::Transform& t = saved.transform;
    EXPECT_TRUE(saved.keys.empty());
    // The top-left corner stays; the corner moved by (-116, 16) projected on
    // the box's diagonal (640, 360): 0.873 of the size.
    EXPECT_NEAR(t.x, 0.45, 1e-6);
    EXPECT_NEAR(t.y, 0.45, 1e-6);
    const double k = (524.0 * 640 + 376.0 * 360) / (640.0 * 640 + 360.0 * 360);
    EXPECT_NEAR(t.width, 0.5 * k, 1e-6);
    EXPECT_NEAR(t.height, 0.5 * k, 1e-6);

    // The whole drag is one step: one undo brings the box back.
    const State after = app.state(QStringLiteral("trackdesk.project"));
    EXPECT_NE(after.value("undo"), before);
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.edit undo")), QStringList{"ok"});
    EXPECT_EQ(savedPip(app, dir.filePath(QStringLiteral("undone.otio"))).transform, pipBox());
    EXPECT_EQ(app.quit(), 0);
}

TEST(TransformHandlesE2eTest, ADragOnAKeyframedClipSetsTheKeyframeAtThePlayhead) {
    QTemporaryDir dir;
    orxt::Transform late = pipBox();
    late.x = late.y = 0.05;
    // Keys in the clip's source frames: its first (100) and last (199).
    const std::vector<orxt::TransformKey> keys{{100, pipBox(), orxt::Easing::Linear},
                                               {199, late, orxt::Easing::Linear}};
    AppSession app;
    const QString pip = openAndSelectPip(app, writeTwoTracks(dir.path(), keys));
    ASSERT_FALSE(pip.isEmpty());
    // At frame 50 the box is half way: x = y = 0.45 - 0.4 × 50/99. Dragged
    // by its middle 128 pixels right.
    const double x = 0.45 - 0.4 * 50 / 99;
    const double cx = (x + 0.25) * 1280, cy = (x + 0.25) * 720;
    EXPECT_EQ(mouse(app, QStringLiteral("press %1 %2").arg(cx).arg(cy)), "1");
    EXPECT_EQ(mouse(app, QStringLiteral("move %1 %2").arg(cx + 64).arg(cy)), "1");
    EXPECT_EQ(mouse(app, QStringLiteral("release %1 %2").arg(cx + 128).arg(cy)), "1");

    const orxt::Clip saved = savedPip(app, dir.filePath(QStringLiteral("keyed.otio")));
    ASSERT_EQ(saved.keys.size(), 3u);
    EXPECT_EQ(saved.keys[0], keys[0]);
    EXPECT_EQ(saved.keys[2], keys[1]);
    EXPECT_EQ(saved.keys[1].frame, 150);
    EXPECT_NEAR(saved.keys[1].value.x, x + 0.1, 1e-6);
    EXPECT_NEAR(saved.keys[1].value.y, x, 1e-6);
    EXPECT_EQ(saved.transform, pipBox());  // the still transform is not what moved
    EXPECT_EQ(app.quit(), 0);
}

State properties(AppSession& app) { return app.state(QStringLiteral("trackdesk.properties")); }

QString docks(AppSession& app) {
    return app.state(QStringLiteral("panelhub.state")).value("docks");
}

TEST(TransformHandlesE2eTest, ViewPropertiesShowsTheSelectedClipAndSetsItsKeyframes) {
    QTemporaryDir dir;
    AppSession app;
    const QString pip = openAndSelectPip(app, writeTwoTracks(dir.path()));
    ASSERT_FALSE(pip.isEmpty());
    EXPECT_EQ(docks(app), "");
    ASSERT_EQ(app.command(QStringLiteral("panelhub.trigger Panelhub.Properties")),
              QStringList{"1"});
    EXPECT_EQ(docks(app), "Trackdesk.Properties");
    State s = properties(app);
    EXPECT_EQ(s.value("clip"), pip);
    EXPECT_EQ(s.value("width"), "50");
    EXPECT_EQ(s.value("keys"), "0");

    // A key at frame 50 (the clip's source frame 150), another at 80 moved left.
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.properties click add_key")), QStringList{"1"});
    app.command(QStringLiteral("trackdesk.edit playhead 80"));
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.properties click add_key")), QStringList{"1"});
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.properties set x 15")), QStringList{"1"});
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.properties click previous_key")),
              QStringList{"1"});
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.properties easing 1")), QStringList{"1"});
    s = properties(app);
    EXPECT_EQ(s.value("frame"), "150");
    EXPECT_EQ(s.value("keys"), "2");
    EXPECT_EQ(s.value("easing"), "1");
    EXPECT_EQ(app.state(QStringLiteral("trackdesk.project")).value("playhead"), "50");

    const orxt::Clip saved = savedPip(app, dir.filePath(QStringLiteral("keys.otio")));
    ASSERT_EQ(saved.keys.size(), 2u);
    EXPECT_EQ(saved.keys[0].frame, 150);
    EXPECT_EQ(saved.keys[0].value, pipBox());
    EXPECT_EQ(saved.keys[0].easing, orxt::Easing::EaseIn);
    EXPECT_EQ(saved.keys[1].frame, 180);
    EXPECT_NEAR(saved.keys[1].value.x, 0.15, 1e-9);
    // Frame 60 of the project, a third of the way, eased in: 1/27 of the move.
    app.command(QStringLiteral("trackdesk.edit playhead 60"));
    EXPECT_NEAR(properties(app).value("x").toDouble(), 45 - 30.0 / 27, 0.005);
    EXPECT_NEAR(saved.transformAt(160).x, 0.45 - 0.3 / 27, 1e-9);

    ASSERT_EQ(app.command(QStringLiteral("panelhub.trigger Panelhub.Properties")),
              QStringList{"1"});
    EXPECT_EQ(docks(app), "");
    EXPECT_EQ(app.quit(), 0);
}

TEST(TransformHandlesE2eTest, NoBoxWithoutASelectedPictureUnderThePlayhead) {
    QTemporaryDir dir;
    AppSession app;
    const QString pip = openAndSelectPip(app, writeTwoTracks(dir.path()));
    ASSERT_FALSE(pip.isEmpty());
    app.command(QStringLiteral("trackdesk.edit select"));
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) { return s.value("handles") == "0"; }, kDeadlineMs));
    // A press on the picture then moves nothing.
    EXPECT_EQ(mouse(app, "press 900 500"), "1");
    EXPECT_EQ(mouse(app, "release 700 300"), "1");
    EXPECT_EQ(savedPip(app, dir.filePath(QStringLiteral("same.otio"))).transform, pipBox());
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
