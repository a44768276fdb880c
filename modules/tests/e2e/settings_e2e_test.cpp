// The settings of the real program: two instances that share one settings
// file keep each other's recent files, and a settings file far too large to
// read at start loses none of its keys.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "app_session.h"

namespace {

constexpr int kDeadlineMs = 20000;
using State = QMap<QString, QString>;

bool openMovie(AppSession& app, const QString& path) {
    app.command(QStringLiteral("loadProject ") + path);
    return app.waitForState(
        QStringLiteral("trackdesk.state"), [&](const State& s) { return s.value("loaded") == "1"; },
        kDeadlineMs);
}

QString settingsText(const QString& configDir) {
    QFile file(configDir + QStringLiteral("/settings.ini"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "recent.files" as the settings file holds it now (paths without backslashes).
QStringList recentOnDisk(const QString& configDir) {
    for (const QString& line : settingsText(configDir).split('\n'))
        if (line.startsWith(QLatin1String("recent.files=")))
            return line.mid(13).split(QStringLiteral("\\n"), Qt::SkipEmptyParts);
    return {};
}

// Polls the settings file until its recent files are `expected`.
bool waitForRecentOnDisk(const QString& configDir, const QStringList& expected) {
    QDeadlineTimer deadline(kDeadlineMs);
    while (recentOnDisk(configDir) != expected) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

// Polls the program until its Open Recent lists `expected`.
bool waitForRecentShown(AppSession& app, const QStringList& expected) {
    QDeadlineTimer deadline(kDeadlineMs);
    while (app.command(QStringLiteral("panelhub.recent")) != expected) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(SettingsE2eTest, TwoInstancesKeepEachOthersRecentFiles) {
    QTemporaryDir movies;
    QStringList paths;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        paths << movies.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(mediaFile(QStringLiteral("sample.mp4")), paths.back()));
    }
    const QString &a = paths[0], &b = paths[1], &c = paths[2];

    AppSession first;
    ASSERT_TRUE(first.started());
    AppSession::Options sameSettings;
    sameSettings.configDir = first.configDir();
    AppSession second(sameSettings);
    ASSERT_TRUE(second.started());

    ASSERT_TRUE(openMovie(first, a));
    ASSERT_TRUE(waitForRecentOnDisk(first.configDir(), {a}));
    ASSERT_TRUE(openMovie(second, b));
    ASSERT_TRUE(waitForRecentOnDisk(first.configDir(), {b, a}))
        << recentOnDisk(first.configDir()).join(' ').toStdString();
    ASSERT_TRUE(openMovie(first, c));
    EXPECT_TRUE(waitForRecentOnDisk(first.configDir(), {c, b, a}))
        << recentOnDisk(first.configDir()).join(' ').toStdString();
    // The file is renamed into place a moment before the writer takes it in
    // as the instance's own view: the list the instance shows follows.
    EXPECT_TRUE(waitForRecentShown(first, {c, b, a}))
        << first.command(QStringLiteral("panelhub.recent")).join(' ').toStdString();

    EXPECT_EQ(second.quit(), 0);
    EXPECT_EQ(first.quit(), 0);
    EXPECT_EQ(recentOnDisk(first.configDir()), (QStringList{c, b, a}));
}

TEST(SettingsE2eTest, AHugeSettingsFileLosesNoKeyAndKeepsTheVolume) {
    constexpr int kBulk = 60000;  // about 3 MB, more than is read at start
    QTemporaryDir config;
    {
        QFile file(config.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "[General]\nlanguage=en-US.ini\ntrackdesk.autoplay=0\n";
        for (int i = 0; i < kBulk; ++i)
            text += "left.by.another.version." + QByteArray::number(100000 + i) +
                    "=a value of no interest to this one\n";
        ASSERT_EQ(file.write(text), text.size());
    }
    AppSession::Options options;
    options.configDir = config.path();
    {
        AppSession app(options);
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(openMovie(app, mediaFile(QStringLiteral("sample.mp4"))));
        for (const char* key : {"Down", "Down", "Down"})
            app.command(QStringLiteral("trackdesk.key ") + key);
        EXPECT_EQ(app.state(QStringLiteral("trackdesk.state")).value("volume"), "85");
        EXPECT_EQ(app.quit(), 0);
        EXPECT_TRUE(app.log().contains(QLatin1String("read at start"))) << "said in the log";
    }
    const QString written = settingsText(config.path());
    EXPECT_TRUE(written.contains(QLatin1String("\ntrackdesk.volume=85\n")));
    EXPECT_EQ(written.count(QLatin1String("\nleft.by.another.version.")), kBulk);
    EXPECT_TRUE(written.contains(QLatin1String("\nleft.by.another.version.159999=")));
}

}  // namespace
