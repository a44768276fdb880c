// The media panel: each row's thumbnail from the timeline's media cache, and
// offline rows relinked to another file: a double-click asks for the file
// (the dialog replaced here) and the project's clips of the missing file
// play the chosen one, in one undo step, or the status says why not.

#include "media_panel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "event_wait.h"
#include "project_session.h"
#include "qt_app_environment.h"
#include "timeline_media.h"
#include "timeline_test_media.h"

ORX_QT_APP_ENVIRONMENT();

namespace trackdesk {
namespace {

const QString kMissing = QStringLiteral("/no/such/folder/interview.mp4");

QString sampleMovie() {
    return qEnvironmentVariable("ORX_MEDIA_DIR") + QStringLiteral("/sample.mp4");
}

QStringList clipFiles(const ProjectSession& session) {
    QStringList out;
    for (const auto& track : session.project().tracks)
        for (const orxt::Item& item : track->items)
            if (const auto* clip = std::get_if<orxt::Clip>(&item)) out << session.mediaFile(*clip);
    return out;
}

// The file of each of the two movies' picture and sound clips.
QStringList everyClip(const QString& file) { return {file, file, file, file}; }

class MediaPanelRelink : public ::testing::Test {
protected:
    // The missing file's clips, `seconds` long, twice (picture and sound each).
    void open(int seconds) {
        ASSERT_TRUE(session.edit([&](orxt::Editor& e) {
            return e.addClips({fakeMovieAt(kMissing, seconds), fakeMovieAt(kMissing, seconds)});
        }));
        panel.setFileChooser([this](const QString& missing) {
            asked << missing;
            return chosen;
        });
        ASSERT_EQ(panel.files(), QStringList{kMissing});
        ASSERT_TRUE(waitFor([&] { return panel.rowText(0).contains(QLatin1String("offline")); }));
        ASSERT_TRUE(panel.offline(0));
    }
    void doubleClickRow(int row) {
        panel.resize(400, 300);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        const QPoint at = panel.visualItemRect(panel.item(row)).center();
        // The view takes a double-click on the row it was pressed on.
        QTest::mousePress(panel.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(panel.viewport(), Qt::LeftButton, {}, at);
    }

    ProjectSession session;
    MediaPanel panel{&session};
    QStringList asked;
    QString chosen;
};

TEST_F(MediaPanelRelink, DoubleClickPointsEveryClipAtTheChosenFileInOneStep) {
    open(5);
    chosen = sampleMovie();
    const size_t steps = session.editor().history().index();
    doubleClickRow(0);
    EXPECT_EQ(asked, QStringList{kMissing});
    EXPECT_EQ(clipFiles(session), everyClip(sampleMovie()));
    EXPECT_EQ(session.editor().history().index(), steps + 1);
    EXPECT_EQ(panel.files(), QStringList{sampleMovie()});
    EXPECT_FALSE(panel.offline(0));
    ASSERT_TRUE(waitFor([&] { return panel.rowText(0).contains(QStringLiteral("1280×720")); }));

    ASSERT_TRUE(session.undo());
    EXPECT_EQ(clipFiles(session), everyClip(kMissing));
    EXPECT_EQ(panel.files(), QStringList{kMissing});
}

TEST_F(MediaPanelRelink, AFileShorterThanTheClipsIsRefusedWithWhy) {
    open(20);  // the sample is 10 s long
    chosen = sampleMovie();
    QSignalSpy said(&panel, &MediaPanel::statusMessage);
    doubleClickRow(0);
    ASSERT_EQ(said.count(), 1);
    EXPECT_TRUE(said[0][0].toString().contains(QLatin1String("shorter")))
        << said[0][0].toString().toStdString();
    EXPECT_EQ(clipFiles(session), everyClip(kMissing));
}

TEST_F(MediaPanelRelink, NoFileChosenOrNotAMovieChangesNothing) {
    open(5);
    QSignalSpy said(&panel, &MediaPanel::statusMessage);
    const size_t steps = session.editor().history().index();
    panel.relink(0);  // the dialog given up
    EXPECT_EQ(said.count(), 0);
    chosen = QStringLiteral("/no/such/folder/other.mp4");
    panel.relink(0);
    EXPECT_EQ(said.count(), 1);
    EXPECT_EQ(session.editor().history().index(), steps);
    EXPECT_EQ(clipFiles(session), everyClip(kMissing));
}

TEST_F(MediaPanelRelink, ARowThatIsThereIsNotRelinkedByADoubleClick) {
    ASSERT_TRUE(
        session.edit([&](orxt::Editor& e) { return e.addClips({fakeMovieAt(sampleMovie(), 5)}); }));
    panel.setFileChooser([this](const QString& missing) {
        asked << missing;
        return QString();
    });
    ASSERT_FALSE(panel.offline(0));
    doubleClickRow(0);
    EXPECT_TRUE(asked.isEmpty());
}

TEST(MediaPanelThumbnails, EachFileThereGetsItsPictureAndAnOfflineOneNone) {
    TimelineMedia media;
    ProjectSession session;
    MediaPanel panel(&session);
    panel.setThumbnails(&media);
    ASSERT_TRUE(session.edit([&](orxt::Editor& e) {
        return e.addClips({fakeMovieAt(sampleMovie(), 5), fakeMovieAt(kMissing, 5)});
    }));
    ASSERT_EQ(panel.count(), 2);
    ASSERT_TRUE(waitFor([&] { return !panel.item(0)->icon().isNull(); }, 30000));
    const QSize size = panel.item(0)->icon().availableSizes().value(0);
    EXPECT_GT(size.width(), 0);
    EXPECT_LE(size.width(), TimelineMedia::kThumbnailWidth);
    EXPECT_LE(size.height(), TimelineMedia::kThumbnailHeight);
    EXPECT_TRUE(waitFor([&] { return media.waiting() == 0; }, 30000));
    EXPECT_TRUE(panel.item(1)->icon().isNull());
}

}  // namespace
}  // namespace trackdesk
