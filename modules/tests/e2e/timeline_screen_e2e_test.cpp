// The timeline screen in the real OrxAVEdit, as a user works it: three files
// dropped on the timeline go in one after the other, an edge dragged trims the exact frames, S
// splits at the playhead set on the ruler, Ctrl+Z and Ctrl+Shift+Z undo and redo, and the clips
// show their pictures. The window's picture goes to $ORX_TIMELINE_SCREENSHOT when that is set.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>

#include "app_session.h"
#include "timeline_state.h"

namespace {

constexpr int kDeadlineMs = 30000;

using State = QMap<QString, QString>;

class TimelineScreenE2eTest : public ::testing::Test {
protected:
    State view() { return app.state(QStringLiteral("trackdesk.timelineView")); }
    bool waitForView(const std::function<bool(const State&)>& done, State* last) {
        return app.waitForState(QStringLiteral("trackdesk.timelineView"), done, kDeadlineMs, last);
    }
    QRect clipBox(const State& s, const QString& id) {
        return rectOf(s.value(QStringLiteral("clip.") + id));
    }
    bool mouse(const QString& what) {
        return app.command(QStringLiteral("trackdesk.timelineMouse ") + what).value(0) == "1";
    }

    AppSession app;
};

TEST_F(TimelineScreenE2eTest, SeveralClipsAreTrimmedSplitUndoneAndShowTheirPictures) {
    ASSERT_TRUE(app.started());
    State s = view();
    ASSERT_EQ(s.value("clips"), "0");
    // The first at the start of the empty timeline, the others where the
    // project ends: each with its sound.
    for (const char* name : {"sample.mp4", "render_25.mp4", "tone_bursts.mp4"}) {
        s = view();
        const QStringList video = rowOf(s, "video");
        const QRect last = video.isEmpty()
                               ? QRect(rectOf(s.value("tracks")).topLeft(), QSize(1, 40))
                               : clipBox(s, video.constLast());
        const QString drop = QStringLiteral("trackdesk.timelineDrop %1 %2 %3")
                                 .arg(last.right() + 1)
                                 .arg(last.center().y())
                                 .arg(mediaFile(QLatin1String(name)));
        ASSERT_EQ(app.command(drop).value(0), "1") << name;
    }
    ASSERT_TRUE(waitForView([](const State& st) { return st.value("clips").toInt() == 6; }, &s));
    // The view fits the project once; after that it stays: fit it again.
    app.command(QStringLiteral("trackdesk.key \\"));
    ASSERT_TRUE(waitForView(
        [](const State& st) {
            return st.value("waiting").toInt() == 0 && st.value("thumbnails").toInt() >= 6;
        },
        &s))
        << "thumbnails=" << s.value("thumbnails").toStdString()
        << " waiting=" << s.value("waiting").toStdString();
    const QStringList video = rowOf(s, "video");
    ASSERT_EQ(video.size(), 3);
    EXPECT_EQ(s.value("offline"), "");

    // The first clip's out edge dragged 30 px earlier, snapping off: the
    // frames those pixels stand for, from picture and sound.
    const double ppf = s.value("pixelsPerFrame").toDouble();
    const QRect first = clipBox(s, video[0]);
    const QRect second = clipBox(s, video[1]);
    ASSERT_TRUE(mouse(QStringLiteral("drag %1 %2 %3 %2 shift")
                          .arg(first.right() + 1)
                          .arg(first.center().y())
                          .arg(first.right() + 1 - 30)));
    s = view();
    const int64_t frames = std::llround(30 / ppf);
    EXPECT_NEAR(clipBox(s, video[0]).width(), first.width() - frames * ppf, 1.5);
    EXPECT_EQ(clipBox(s, video[1]).x(), second.x());

    // The playhead set on the ruler inside the second clip, then S.
    const int middle = second.center().x();
    ASSERT_TRUE(mouse(QStringLiteral("click %1 5").arg(middle)));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.key S")).value(0), "1");
    ASSERT_TRUE(waitForView([](const State& st) { return st.value("clips").toInt() == 8; }, &s));
    app.command(QStringLiteral("trackdesk.key Ctrl+Z"));
    ASSERT_TRUE(waitForView([](const State& st) { return st.value("clips").toInt() == 6; }, &s));
    app.command(QStringLiteral("trackdesk.key Ctrl+Shift+Z"));
    ASSERT_TRUE(waitForView([](const State& st) { return st.value("clips").toInt() == 8; }, &s));

    // The pictures: the third clip's box (tone_bursts, a picture of its own)
    // holds more than the few colours of a plain box and its name.
    const QString shot = qEnvironmentVariable("ORX_TIMELINE_SCREENSHOT", app.path("timeline.png"));
    ASSERT_EQ(app.command(QStringLiteral("panelhub.grab ") + shot).value(0), "1");
    QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    const QRect place = rectOf(s.value("place"));
    const QStringList now = rowOf(s, "video");
    const QRect box = clipBox(s, now.constFirst()).translated(place.topLeft());
    QSet<QRgb> colours;
    for (int y = box.top() + 18; y < box.bottom() - 2; ++y)
        for (int x = box.left() + 2; x < std::min(box.left() + 60, box.right()); ++x)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << "no picture in the clip at " << box.x() << "," << box.y();

    // The edits let go, and the empty project's timeline has no clips left.
    app.command(QStringLiteral("trackdesk.newProject"));
    EXPECT_EQ(app.command(QStringLiteral("trackdesk.answer discard")), QStringList{"1"});
    EXPECT_TRUE(waitForView([](const State& st) { return st.value("clips") == "0"; }, &s));
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
