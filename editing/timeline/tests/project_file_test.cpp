// Saving replaces the file whole or not at all; opening says what is wrong.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "test_media.h"

namespace orxt {
namespace {

// A file that cannot be opened looks the same as an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProjectFile : public testing::Test {
protected:
    // Only sets the path; no file is there until a test saves or writes one.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("cut.otio"));
        ASSERT_TRUE(editor.addClips({test::movie("a.mp4", 3), test::movie("b.mp4", 2)}));
    }
    // Deletes the folder and all in it when the test ends.
    QTemporaryDir dir;
    QString path;
    Editor editor;
};

TEST_F(ProjectFile, SavesAndOpensTheSameProject) {
    ASSERT_TRUE(saveProject(editor.project(), path));
    auto opened = loadProject(path);
    ASSERT_TRUE(opened) << opened.message().toStdString();
    EXPECT_EQ(writeOtio(opened.value()), writeOtio(editor.project()));
    // The folder holds the project alone, so no temporary file stayed behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cut.otio")});
}

TEST_F(ProjectFile, AFailedSaveKeepsTheOldFileAndSaysWhy) {
    ASSERT_TRUE(saveProject(editor.project(), path));
    const QByteArray oldFile = contents(path);
    // Changes the project, so its text differs from the saved one and a file replaced by mistake
    // would show.
    ASSERT_TRUE(editor.lift({test::clipsOn(editor.project(), 0).at(0)}));
    // A disk that takes no more than 100 bytes a file (for root too): the
    // temporary file cannot be written whole.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit goes down; the hard one stays, so the old value can be set again without
    // special rights.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept for later: a failed ASSERT returns at once, and limit and signal have to be restored
    // before that can happen.
    const Status status = saveProject(editor.project(), path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.message().contains(path)) << status.message().toStdString();
    EXPECT_EQ(contents(path), oldFile);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cut.otio")});
}

TEST_F(ProjectFile, SavingOverAFolderFails) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("cut.otio")));
    const Status status = saveProject(editor.project(), path);
    EXPECT_FALSE(status);
    EXPECT_FALSE(status.message().isEmpty());
}

TEST_F(ProjectFile, OpeningSaysWhatIsWrong) {
    auto missing = loadProject(dir.filePath(QStringLiteral("none.otio")));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.message().contains(QLatin1String("does not exist")));

    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The first 300 bytes end inside the JSON, so the parser has to refuse them.
    broken.write(writeOtio(editor.project()).left(300));
    broken.close();
    auto truncated = loadProject(path);
    ASSERT_FALSE(truncated);
    EXPECT_TRUE(truncated.message().contains(QLatin1String("cut.otio")));
    EXPECT_TRUE(truncated.message().contains(QLatin1String("not valid JSON")));
    // Nothing was written over the broken file by opening it.
    EXPECT_EQ(contents(path).size(), 300);

    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Grows the file to one byte over the limit without building that text in memory.
    ASSERT_TRUE(broken.resize(kMaxProjectBytes + 1));
    broken.close();
    auto huge = loadProject(path);
    ASSERT_FALSE(huge);
    EXPECT_TRUE(huge.message().contains(QLatin1String("larger than")));
}

// A URL has its escapes decoded, a full path stays as it is, and a relative one is joined to the
// folder given.
TEST(MediaPath, TakesUrlsAndPaths) {
    EXPECT_EQ(mediaPath(QStringLiteral("file:///media/a%20b.mov")),
              QStringLiteral("/media/a b.mov"));
    EXPECT_EQ(mediaPath(QStringLiteral("/media/a.mov")), QStringLiteral("/media/a.mov"));
    EXPECT_EQ(mediaPath(QStringLiteral("clips/a.mov"), QStringLiteral("/work")),
              QStringLiteral("/work/clips/a.mov"));
}

}  // namespace
}  // namespace orxt
