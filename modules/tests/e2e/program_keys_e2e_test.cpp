// J/K/L on the Project monitor in the real program, as on the Source view:
// L plays, L again doubles the speed up to 4×, J steps backward at 1×, 2×
// and 4× the frame rate, K pauses, the status bar says the speed, and the
// backward shuttle stops at the project's start.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app_session.h"
#include "orxt/otio_file.h"

namespace {

constexpr int kDeadlineMs = 60000;
using State = QMap<QString, QString>;

QString writeProject(const QString& dir) {
    orxt::Project p;
    p.format = {1280, 720, {25, 1}, 48000, true};
    const size_t video = p.addTrack(orxt::TrackKind::Video, QStringLiteral("V1"));
    orxt::Clip clip;
    clip.id = p.newClipId();
    clip.name = QStringLiteral("sample.mp4");
    clip.mediaUrl = mediaFile(QStringLiteral("sample.mp4"));
    clip.source = {0, 250};
    p.editTrack(video).items.push_back(clip);
    const QString file = QDir(dir).filePath(QStringLiteral("keys.otio"));
    return orxt::saveProject(p, file) ? file : QString();
}

class ProgramKeysE2eTest : public testing::Test {
protected:
    State monitor() { return app_.state(QStringLiteral("trackdesk.program.state")); }
    QString status() { return app_.state(QStringLiteral("panelhub.state")).value("status"); }
    bool waitFor(const std::function<bool(const State&)>& done, State* last = nullptr) {
        return app_.waitForState(QStringLiteral("trackdesk.program.state"), done, kDeadlineMs,
                                 last);
    }
    // Presses the key and waits for the speed it should give.
    void press(const char* key, int speed) {
        SCOPED_TRACE(key);
        app_.command(QStringLiteral("trackdesk.key ") + key);
        State s;
        ASSERT_TRUE(
            waitFor([speed](const State& st) { return st.value("speed").toInt() == speed; }, &s))
            << "speed " << s.value("speed").toStdString();
    }

    AppSession app_;
};

TEST_F(ProgramKeysE2eTest, JklShuttleTheProjectAsTheSourceView) {
    QTemporaryDir dir;
    const QString otio = writeProject(dir.path());
    ASSERT_TRUE(app_.started());
    ASSERT_EQ(app_.command(QStringLiteral("trackdesk.program.open ") + otio),
              QStringList{QStringLiteral("ok")});
    ASSERT_TRUE(waitFor([](const State& s) {
        return s.value("frames") == "250" && s.value("shown") == "0" &&
               s.value("projectShown") == "1";
    }));
    app_.command(QStringLiteral("trackdesk.program.seek 100"));
    ASSERT_TRUE(waitFor([](const State& s) { return s.value("shown") == "100"; }));

    press("L", 1);
    EXPECT_EQ(monitor().value("playing"), "1");
    EXPECT_EQ(status(), QStringLiteral("Playing"));
    for (int speed : {2, 4, 4}) {
        press("L", speed);
        EXPECT_EQ(status(), QStringLiteral("Playing %1×").arg(speed));
    }
    // Forward at 4×: the frames on show go on.
    const int64_t from = monitor().value("shown").toLongLong();
    EXPECT_TRUE(
        waitFor([from](const State& s) { return s.value("shown").toLongLong() >= from + 10; }));

    press("K", 0);
    EXPECT_EQ(monitor().value("playing"), "0");
    EXPECT_EQ(status(), QStringLiteral("Paused"));

    const int64_t paused = monitor().value("position").toLongLong();
    press("J", -1);
    EXPECT_EQ(status(), QStringLiteral("Playing backward 1×"));
    EXPECT_TRUE(
        waitFor([paused](const State& s) { return s.value("shown").toLongLong() <= paused - 3; }));
    for (int speed : {2, 4, 4}) {
        press("J", -speed);
        EXPECT_EQ(status(), QStringLiteral("Playing backward %1×").arg(speed));
    }
    // Backward it stops at the first frame, as the Source view does.
    State last;
    EXPECT_TRUE(waitFor(
        [](const State& s) { return s.value("speed") == "0" && s.value("shown") == "0"; }, &last))
        << "at " << last.value("shown").toStdString();

    // L after J plays forward again at 1×, with sound; K pauses.
    press("L", 1);
    EXPECT_EQ(monitor().value("playing"), "1");
    press("K", 0);
    EXPECT_EQ(app_.quit(), 0);
}

}  // namespace
