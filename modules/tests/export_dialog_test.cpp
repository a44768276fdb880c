// File ▸ Export…'s parts: the progress line and what the dialog makes of it,
// the file name and its container, and the dialog running the real orxrender
// on projects of generated movies (written, asked before replacing, cancelled,
// failed with the program's reason).

#include "export_dialog.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "event_wait.h"
#include "export_progress.h"
#include "export_target.h"
#include "orxt/otio_file.h"
#include "qt_app_environment.h"

// Checks the export from its small parts up to the whole dialog. Tables cover the parsing of
// progress lines and the choice of file extensions, and fixed clock values cover speed and time
// left. The dialog tests save a project into a temporary folder, let ExportDialog start a render
// program on it and follow its phase: from Choosing, through Asking if the target exists, to
// Running and then Written, Failed or Cancelled. They need ORX_MEDIA_DIR and ORX_BIN_DIR set and
// ffprobe on the path, and they run the event loop while waiting, since the dialog learns of its
// process through events.
ORX_QT_APP_ENVIRONMENT();

namespace trackdesk {
namespace {

// For a line that is not valid, done and total are placeholders: the test returns before it
// compares them.
struct LineCase {
    const char* line;
    bool valid;
    int64_t done;
    int64_t total;
};

class ProgressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineTest, ReadsOnlyWellFormedLines) {
    const LineCase& c = GetParam();
    const auto p = parseProgressLine(c.line);
    ASSERT_EQ(p.has_value(), c.valid) << c.line;
    if (!p) return;
    EXPECT_EQ(p->done, c.done);
    EXPECT_EQ(p->total, c.total);
}

// The line ending may be \n, \r\n or absent. Done may equal the total but not exceed it, and other
// output of the program, such as an error message, is not taken for progress.
INSTANTIATE_TEST_SUITE_P(Lines, ProgressLineTest,
                         ::testing::Values(LineCase{"progress 12 250\n", true, 12, 250},
                                           LineCase{"progress 0 7", true, 0, 7},
                                           LineCase{"progress 250 250\r\n", true, 250, 250},
                                           LineCase{"progress 251 250", false, 0, 0},
                                           LineCase{"progress -1 250", false, 0, 0},
                                           LineCase{"progress 1", false, 0, 0},
                                           LineCase{"progress a b", false, 0, 0},
                                           LineCase{"orxrender: disk full", false, 0, 0},
                                           LineCase{"", false, 0, 0}));

TEST(ExportProgressTest, SpeedAndTimeLeftCountFromTheFirstLine) {
    // The rate is a fraction, 30000/1001, so that 29.97 fps stays exact.
    ExportProgress p(30000, 1001);
    EXPECT_EQ(p.speed(), 0.0);
    EXPECT_FALSE(p.leftMs());
    // Two seconds of opening the sources do not count.
    p.update({0, 900}, 2000);
    // The first line only sets the starting point; a single point in time gives no speed yet.
    EXPECT_FALSE(p.leftMs());
    // 300 frames at 29.97 fps (10.01 s of movie) in 5 s.
    p.update({300, 900}, 7000);
    // 300 × 1001 / 30000 is 10.01 s of movie, made between 2000 and 7000 ms. The 600 frames still
    // to come take twice those 5 s, hence the 10000 ms below.
    EXPECT_NEAR(p.speed(), 10.01 / 5.0, 1e-9);
    ASSERT_TRUE(p.leftMs());
    EXPECT_EQ(*p.leftMs(), 10000);
    EXPECT_EQ(p.text(), QStringLiteral("300 / 900 frames · 2.00× real time · 0:10 left"));
}

TEST(ExportProgressTest, ClockTextRoundsUpToTheSecond) {
    EXPECT_EQ(clockText(0), QStringLiteral("0:00"));
    // Rounding up keeps the clock from showing 0:00 while any time is left.
    EXPECT_EQ(clockText(1), QStringLiteral("0:01"));
    EXPECT_EQ(clockText(754000), QStringLiteral("12:34"));
    // 3723 s is 1 h, 2 min and 3 s; the minutes are padded to two digits once there are hours.
    EXPECT_EQ(clockText(3723000), QStringLiteral("1:02:03"));
}

struct NameCase {
    const char* before;  // the preset the name was typed for
    const char* after;   // the preset chosen then
    const char* typed;
    const char* chosenAfter;  // withPresetExtension of `typed`
    bool fits;                // checkExportTarget(exportFileName(typed), after)
};

class ExportNameTest : public ::testing::TestWithParam<NameCase> {};

// Two functions are tested side by side on the same typed name: the check for c.fits uses what was
// typed, not chosenAfter. So "/tmp/cut.avi" becomes .mp4 when the preset is applied, yet is
// refused if exported as typed.
TEST_P(ExportNameTest, TheExtensionNamesAContainerThePresetWrites) {
    const NameCase& c = GetParam();
    const ExportPreset* before = findExportPreset(QString::fromLatin1(c.before));
    const ExportPreset* after = findExportPreset(QString::fromLatin1(c.after));
    ASSERT_TRUE(before && after);
    EXPECT_EQ(withPresetExtension(QString::fromUtf8(c.typed), *before, *after),
              QString::fromUtf8(c.chosenAfter));
    const QString file = exportFileName(QString::fromUtf8(c.typed), *after);
    EXPECT_TRUE(QFileInfo(file).isAbsolute());
    EXPECT_EQ(checkExportTarget(file, *after).isEmpty(), c.fits) << file.toStdString();
}

// The earlier preset matters: an .mkv typed for h264 survives the change to webm, while one typed
// for lossless becomes .webm. The dot in "/tmp/a.b/cut" belongs to the folder and is no extension,
// and .MP4 counts as .mp4.
INSTANTIATE_TEST_SUITE_P(
    Names, ExportNameTest,
    ::testing::Values(NameCase{"h264", "h264", "/tmp/cut", "/tmp/cut.mp4", true},
                      NameCase{"h264", "h264-fast", "/tmp/cut.mkv", "/tmp/cut.mkv", true},
                      NameCase{"h264", "h264", "/tmp/cut.avi", "/tmp/cut.mp4", false},
                      NameCase{"h264", "lossless", "/tmp/cut.mp4", "/tmp/cut.mkv", false},
                      NameCase{"h264", "lossless", "/tmp/a.b/cut", "/tmp/a.b/cut.mkv", true},
                      NameCase{"h264", "webm", "/tmp/cut.mp4", "/tmp/cut.webm", true},
                      NameCase{"lossless", "webm", "/tmp/cut.mkv", "/tmp/cut.webm", true},
                      NameCase{"h264", "webm", "/tmp/电影.mkv", "/tmp/电影.mkv", true},
                      NameCase{"h264-fast", "h264", "/tmp/cut.MP4", "/tmp/cut.MP4", true}));

QString media(const char* name) {
    return QDir(QString::fromLocal8Bit(qgetenv("ORX_MEDIA_DIR"))).filePath(QLatin1String(name));
}

// One clip of `frames` frames from the start of `movie`, with its sound
// when `sampleRate` is not 0.
orxt::Project oneClip(const QString& movie, int width, int height, orxt::Rate rate, int64_t frames,
                      int sampleRate) {
    orxt::Project project;
    project.format.width = width;
    project.format.height = height;
    project.format.frameRate = rate;
    // The format gets a sample rate even for a silent project; 0 only means that no audio track is
    // added.
    project.format.sampleRate = sampleRate ? sampleRate : 48000;
    project.format.fixed = true;
    orxt::Clip picture;
    picture.mediaUrl = movie;
    picture.source = {0, frames};
    project.editTrack(project.addTrack(orxt::TrackKind::Video, QStringLiteral("V1")))
        .items.push_back(picture);
    if (sampleRate) {
        orxt::Clip sound = picture;
        // Audio tracks count in units of their own, so the frame count is converted to make the
        // sound last as long as the picture.
        sound.source = {0, project.unitsAtFrame(orxt::TrackKind::Audio, frames)};
        project.editTrack(project.addTrack(orxt::TrackKind::Audio, QStringLiteral("A1")))
            .items.push_back(sound);
    }
    return project;
}

class ExportDialogTest : public ::testing::Test {
protected:
    // A dialog exporting `project`, saved as an .otio beside the movies it writes.
    std::unique_ptr<ExportDialog> dialogFor(const orxt::Project& project) {
        const QString file = dir_.filePath(QStringLiteral("project.otio"));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE(orxt::saveProject(project, file).ok());
        const orxt::Rate rate = project.format.frameRate;
        // The callback outlives this function, so it captures file and rate by value.
        auto dialog = std::make_unique<ExportDialog>(
            [file, rate] {
                return ExportSnapshot{file, rate.num, rate.den, QString()};
            },
            dir_.filePath(QStringLiteral("export.mp4")));
        // Tests run from a folder of their own; the program's is ORX_BIN_DIR.
        dialog->setRenderProgram(QDir(QString::fromLocal8Bit(qgetenv("ORX_BIN_DIR")))
                                     .filePath(QStringLiteral("orxrender")));
        dialog->show();
        return dialog;
    }
    // The '=' is part of the prefix, so a key does not match a longer one that starts the same. A
    // missing key gives an empty string.
    static QString value(const ExportDialog& d, const char* key) {
        const QString prefix = QString::fromLatin1(key) + QLatin1Char('=');
        for (const QString& line : d.state())
            if (line.startsWith(prefix)) return line.mid(prefix.size());
        return QString();
    }
    // Also true in Choosing, so it means something only after pressExport() has left that phase; a
    // refused export would end such a wait at once.
    static bool ended(const ExportDialog& d) {
        return d.phase() != ExportDialog::Phase::Running &&
               d.phase() != ExportDialog::Phase::Asking;
    }
    QTemporaryDir dir_;
};

// Has ffprobe decode and count the frames instead of trusting the header. Gives -1 if it does not
// start or finish within a minute, and 0 if it prints no number.
int64_t frameCount(const QString& movie) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), movie});
    if (!probe.waitForFinished(60000)) return -1;
    return probe.readAllStandardOutput().trimmed().toLongLong();
}

TEST_F(ExportDialogTest, WritesTheProjectWithProgressAndAsksBeforeReplacing) {
    auto dialog = dialogFor(oneClip(media("sample.mp4"), 1280, 720, {25, 1}, 100, 48000));
    dialog->choosePreset(QStringLiteral("h264-fast"));
    const QString target = dir_.filePath(QStringLiteral("export.mp4"));
    EXPECT_EQ(value(*dialog, "file"), target);
    dialog->pressExport();
    // The render runs in a process of its own, so pressExport() returns while it is still going.
    EXPECT_EQ(dialog->phase(), ExportDialog::Phase::Running);
    ASSERT_TRUE(waitFor([&] { return ended(*dialog); }, 120000));
    ASSERT_EQ(dialog->phase(), ExportDialog::Phase::Written)
        << value(*dialog, "message").toStdString();
    EXPECT_EQ(value(*dialog, "done"), "100");
    EXPECT_EQ(value(*dialog, "total"), "100");
    EXPECT_TRUE(value(*dialog, "progress").startsWith(QStringLiteral("100 / 100 frames")));
    EXPECT_EQ(frameCount(target), 100);
    // No .part file may stay beside the finished one.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));

    // Again to the same name: asked; No keeps the file as it was.
    QFile::resize(target, 1234);
    // The target was just cut or padded to 1234 bytes, a size that shows below whether the answer
    // No left it alone.
    dialog->pressExport();
    EXPECT_EQ(dialog->phase(), ExportDialog::Phase::Asking);
    ASSERT_TRUE(dialog->answerReplace(false));
    EXPECT_EQ(dialog->phase(), ExportDialog::Phase::Choosing);
    EXPECT_EQ(QFileInfo(target).size(), 1234);
    // Yes replaces it.
    dialog->pressExport();
    ASSERT_TRUE(dialog->answerReplace(true));
    ASSERT_TRUE(waitFor([&] { return ended(*dialog); }, 120000));
    ASSERT_EQ(dialog->phase(), ExportDialog::Phase::Written)
        << value(*dialog, "message").toStdString();
    // A full count of 100 shows that a new movie took the place of the 1234-byte file.
    EXPECT_EQ(frameCount(target), 100);
}

TEST_F(ExportDialogTest, CancelEndsTheRenderWithinASecondAndLeavesNoFile) {
    // 3 minutes of 1080p at the slow preset: far from done when cancelled.
    auto dialog = dialogFor(oneClip(media("longgop_1080p.mp4"), 1920, 1080, {30, 1}, 5400, 48000));
    const QString target = dir_.filePath(QStringLiteral("export.mp4"));
    dialog->pressExport();
    // Ten frames done means the render is well under way, so the cancel hits it in the middle of
    // its work.
    ASSERT_TRUE(waitFor([&] { return value(*dialog, "done").toLongLong() >= 10; }, 120000))
        << value(*dialog, "message").toStdString();
    // Read before the cancel, while the process is known to run; the number is needed afterwards
    // to look for it.
    const qint64 pid = value(*dialog, "pid").toLongLong();
    ASSERT_GT(pid, 0);
    dialog->pressCancel();
    ASSERT_TRUE(waitFor([&] { return ended(*dialog); }, 1000)) << "still running after 1 s";
    EXPECT_EQ(dialog->phase(), ExportDialog::Phase::Cancelled);
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // but was not yet waited for still exists, so this also requires it to be reaped.
    EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "orxrender outlived the cancel";
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
    EXPECT_EQ(value(*dialog, "message"), QStringLiteral("Cancelled: no file was written"));
}

TEST_F(ExportDialogTest, AFailureShowsTheRenderProgramsReason) {
    // The project only names its movie by path, so it can be saved although gone.mp4 does not
    // exist; the failure comes when the program renders it.
    auto dialog =
        dialogFor(oneClip(dir_.filePath(QStringLiteral("gone.mp4")), 320, 240, {25, 1}, 25, 0));
    dialog->pressExport();
    ASSERT_TRUE(waitFor([&] { return ended(*dialog); }, 60000));
    EXPECT_EQ(dialog->phase(), ExportDialog::Phase::Failed);
    const QString message = value(*dialog, "message");
    EXPECT_TRUE(message.startsWith(QStringLiteral("The export failed: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("gone.mp4"))) << message.toStdString();
    // The dialog puts its own words in front of the reason, so the program's name prefix must have
    // been removed.
    EXPECT_FALSE(message.contains(QStringLiteral("orxrender:"))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("export.mp4"))));
}

TEST_F(ExportDialogTest, ANameThePresetCannotWriteIsRefusedBeforeAnythingRuns) {
    auto dialog = dialogFor(oneClip(media("sample.mp4"), 1280, 720, {25, 1}, 10, 0));
    dialog->choosePreset(QStringLiteral("lossless"));
    // The name was export.mp4 when the dialog opened; choosing the preset alone has to change its
    // extension.
    EXPECT_TRUE(value(*dialog, "file").endsWith(QStringLiteral("export.mkv")));
    dialog->typeFileName(dir_.filePath(QStringLiteral("export.webm")));
    dialog->pressExport();
    // No wait is needed: the name is checked inside pressExport(), and the dialog stays where
    // another name can be typed.
    EXPECT_EQ(dialog->phase(), ExportDialog::Phase::Choosing);
    EXPECT_TRUE(value(*dialog, "message").contains(QStringLiteral(".mkv")))
        << value(*dialog, "message").toStdString();
    // A pid of 0 stands for no process having been started.
    EXPECT_EQ(value(*dialog, "pid"), "0");
}

TEST_F(ExportDialogTest, ARenderProgramThatDoesNotStartIsNamed) {
    auto dialog = dialogFor(oneClip(media("sample.mp4"), 1280, 720, {25, 1}, 10, 0));
    dialog->setRenderProgram(dir_.filePath(QStringLiteral("no-such-orxrender")));
    dialog->pressExport();
    // A failed start has to end in Failed as well, or the dialog would stay in Running with no
    // process to finish it.
    ASSERT_TRUE(waitFor([&] { return ended(*dialog); }, 10000));
    EXPECT_EQ(dialog->phase(), ExportDialog::Phase::Failed);
    EXPECT_TRUE(value(*dialog, "message").contains(QStringLiteral("no-such-orxrender")));
}

}  // namespace
}  // namespace trackdesk
