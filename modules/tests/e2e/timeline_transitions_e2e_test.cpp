// Transitions made on the timeline of the real OrxAVEdit as a user makes
// them: T on the cut the playhead is on after a split, a clip dragged over
// the end of the one before it, a transition selected and deleted and its
// wipe direction chosen from its context menu, a video track hidden from its
// header; saved, and the .otio holds each of them. The window's picture goes
// to $ORX_TRANSITIONS_SCREENSHOT when that is set.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QStringList>
#include <cmath>
#include <functional>

#include "app_session.h"
#include "timeline_state.h"

namespace {

constexpr int kDeadlineMs = 30000;

using State = QMap<QString, QString>;

// The ids (of the clip before each) of the transitions on show.
QStringList transitionsOf(const State& s) {
    QStringList ids;
    for (auto it = s.begin(); it != s.end(); ++it)
        if (it.key().startsWith(QLatin1String("transition."))) ids << it.key().mid(11);
    return ids;
}

// The saved tracks of that kind, each its Transition.1 items.
std::vector<std::vector<QJsonObject>> savedTransitions(const QString& file, const QString& kind,
                                                       std::vector<QJsonObject>* tracks) {
    QFile f(file);
    std::vector<std::vector<QJsonObject>> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    for (const QJsonValue& t : root.value("tracks").toObject().value("children").toArray()) {
        const QJsonObject track = t.toObject();
        if (track.value("kind").toString() != kind) continue;
        if (tracks) tracks->push_back(track);
        std::vector<QJsonObject> transitions;
        for (const QJsonValue& item : track.value("children").toArray())
            if (item.toObject().value("OTIO_SCHEMA").toString() == "Transition.1")
                transitions.push_back(item.toObject());
        out.push_back(transitions);
    }
    return out;
}

int64_t lengthOf(const QJsonObject& transition) {
    const auto value = [&](const char* key) {
        return std::llround(transition.value(key).toObject().value("value").toDouble());
    };
    return value("in_offset") + value("out_offset");
}

class TransitionsE2eTest : public ::testing::Test {
protected:
    State view() { return app.state(QStringLiteral("trackdesk.timelineView")); }
    State project() { return app.state(QStringLiteral("trackdesk.project")); }
    bool waitForView(const std::function<bool(const State&)>& done, State* last) {
        return app.waitForState(QStringLiteral("trackdesk.timelineView"), done, kDeadlineMs, last);
    }
    bool mouse(const QString& what) {
        return app.command(QStringLiteral("trackdesk.timelineMouse ") + what).value(0) == "1";
    }
    bool key(const QString& k) {
        return app.command(QStringLiteral("trackdesk.key ") + k).value(0) == "1";
    }
    bool drop(const State& s, const char* name) {
        const QStringList video = rowOf(s, "video");
        const QRect last = video.isEmpty()
                               ? QRect(rectOf(s.value("tracks")).topLeft(), QSize(1, 40))
                               : rectOf(s.value(QStringLiteral("clip.") + video.constLast()));
        return app.command(QStringLiteral("trackdesk.timelineDrop %1 %2 %3")
                               .arg(last.right() + 1)
                               .arg(last.center().y())
                               .arg(mediaFile(QLatin1String(name))))
                   .value(0) == "1";
    }

    AppSession app;
};

TEST_F(TransitionsE2eTest, MadeByKeyAndByOverlapChangedAndSaved) {
    ASSERT_TRUE(app.started());
    State s = view();
    ASSERT_TRUE(drop(s, "sample.mp4"));
    ASSERT_TRUE(waitForView([](const State& st) { return st.value("clips").toInt() == 2; }, &s));
    ASSERT_TRUE(drop(s, "render_25.mp4"));
    ASSERT_TRUE(waitForView([](const State& st) { return st.value("clips").toInt() == 4; }, &s));
    ASSERT_TRUE(key(QStringLiteral("\\")));
    s = view();
    QStringList video = rowOf(s, "video");
    ASSERT_EQ(video.size(), 2);

    // By key: the playhead on the ruler in the first clip, S splits it there,
    // T puts a dissolve on that cut (the halves have each other's frames).
    const QRect first = rectOf(s.value("clip." + video[0]));
    ASSERT_TRUE(mouse(QStringLiteral("click %1 5").arg(first.center().x())));
    ASSERT_TRUE(key(QStringLiteral("S")));
    ASSERT_TRUE(waitForView([](const State& st) { return st.value("clips").toInt() == 6; }, &s));
    ASSERT_TRUE(key(QStringLiteral("T")));
    ASSERT_TRUE(waitForView([](const State& st) { return transitionsOf(st).size() == 2; }, &s))
        << "a dissolve on the picture's cut and on the sound's";
    EXPECT_EQ(project().value("undo"), "Add transition");
    video = rowOf(s, "video");
    ASSERT_EQ(video.size(), 3);
    EXPECT_TRUE(s.contains("transition." + video[0]));

    // By overlap: the last clip dragged 40 pixels over the end of the one
    // before it, without snapping.
    const QRect last = rectOf(s.value("clip." + video[2]));
    ASSERT_TRUE(mouse(QStringLiteral("drag %1 %2 %3 %2 shift")
                          .arg(last.center().x())
                          .arg(last.top() + 8)
                          .arg(last.center().x() - 40)));
    ASSERT_TRUE(waitForView([](const State& st) { return transitionsOf(st).size() == 4; }, &s))
        << project().value("message").toStdString();
    EXPECT_EQ(project().value("undo"), "Overlap into a transition");
    const double ppf = s.value("pixelsPerFrame").toDouble();
    const QStringList after = rowOf(s, "video");
    ASSERT_EQ(after, video) << "the clips stay, cut back to the middle of the overlap";
    const QRect overlap = rectOf(s.value("transition." + video[1]));
    EXPECT_NEAR(overlap.width(), 40, 2 + ppf);

    // Selected by a click and deleted; undone.
    const QRect byKey = rectOf(s.value("transition." + video[0]));
    ASSERT_TRUE(
        mouse(QStringLiteral("click %1 %2").arg(byKey.center().x()).arg(byKey.center().y())));
    s = view();
    EXPECT_EQ(s.value("selectedTransition"), video[0]);
    EXPECT_EQ(s.value("selection"), "");
    ASSERT_TRUE(key(QStringLiteral("Delete")));
    ASSERT_TRUE(waitForView([](const State& st) { return transitionsOf(st).size() == 2; }, &s));
    EXPECT_EQ(rowOf(s, "video"), video) << "its clips stay";
    ASSERT_TRUE(key(QStringLiteral("Ctrl+Z")));
    ASSERT_TRUE(waitForView([](const State& st) { return transitionsOf(st).size() == 4; }, &s));

    // The overlap's transition made a wipe from the top by its context menu.
    const QString at = QStringLiteral("%1 %2").arg(overlap.center().x()).arg(overlap.center().y());
    const QStringList entries = app.command(QStringLiteral("trackdesk.timelineMenu ") + at);
    EXPECT_TRUE(entries.contains("Wipe from the top")) << entries.join(" | ").toStdString();
    EXPECT_TRUE(entries.contains("Remove transition"));
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.timelineMenu ") + at + " Wipe from the top"),
              QStringList{"1"});

    // The upper video track hidden by the eye in its header.
    ASSERT_TRUE(key(QStringLiteral("Ctrl+I")));
    ASSERT_TRUE(waitForView([](const State& st) { return st.contains("hide.0"); }, &s));
    const QRect eye = rectOf(s.value("hide.0"));
    ASSERT_TRUE(mouse(QStringLiteral("click %1 %2").arg(eye.center().x()).arg(eye.center().y())));
    ASSERT_TRUE(
        waitForView([](const State& st) { return st.value("hide.0").startsWith("1:"); }, &s));

    const QString shot =
        qEnvironmentVariable("ORX_TRANSITIONS_SCREENSHOT", app.path("transitions.png"));
    ASSERT_EQ(app.command(QStringLiteral("panelhub.grab ") + shot).value(0), "1");

    const QString file = app.path("transitions.otio");
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.saveAs ") + file), QStringList{"1"});
    std::vector<QJsonObject> videoTracks;
    const auto pictures = savedTransitions(file, "Video", &videoTracks);
    const auto sounds = savedTransitions(file, "Audio", nullptr);
    ASSERT_EQ(pictures.size(), 2u);
    ASSERT_EQ(pictures[0].size(), 2u);
    ASSERT_EQ(sounds.size(), 1u);
    ASSERT_EQ(sounds[0].size(), 2u) << "the sound crossfades at both cuts";
    const int rate = std::lround(videoTracks[0]
                                     .value("children")
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value("source_range")
                                     .toObject()
                                     .value("duration")
                                     .toObject()
                                     .value("rate")
                                     .toDouble());
    // The dissolve by key: a second.
    const QJsonObject dissolve = pictures[0][0];
    EXPECT_EQ(dissolve.value("transition_type").toString(), "SMPTE_Dissolve");
    EXPECT_EQ(lengthOf(dissolve), rate);
    // The overlap's: as long as the overlap, and a wipe from the top now.
    const QJsonObject wipe = pictures[0][1];
    EXPECT_NEAR(lengthOf(wipe), 40 / ppf, 1.5);
    const QJsonObject orx = wipe.value("metadata").toObject().value("orx").toObject();
    EXPECT_EQ(orx.value("kind").toString(), "wipe");
    EXPECT_EQ(orx.value("direction").toString(), "top_to_bottom");
    EXPECT_EQ(wipe.value("transition_type").toString(), "Custom_Transition");
    // The sound's crossfades as long as the pictures' (48 kHz samples).
    EXPECT_NEAR(lengthOf(sounds[0][0]) / 48000.0, 1.0, 0.001);
    EXPECT_NEAR(lengthOf(sounds[0][1]) / 48000.0, lengthOf(wipe) / double(rate), 0.001);
    // The new track, hidden; the first one not.
    const QJsonObject hidden = videoTracks[1].value("metadata").toObject().value("orx").toObject();
    EXPECT_TRUE(hidden.value("mute").toBool());
    EXPECT_FALSE(
        videoTracks[0].value("metadata").toObject().value("orx").toObject().contains("mute"));
    EXPECT_EQ(app.quit(), 0);
}

}  // namespace
