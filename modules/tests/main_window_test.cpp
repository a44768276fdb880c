// The main window on its own, driven like a person would: the full-screen and
// loop keys, files dropped on it, the recent files and the Open dialog's types.

#include "main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QFile>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <map>

#include "mh/interface.h"
#include "open_filter.h"
#include "qt_app_environment.h"
#include "recent_files.h"

// Drives a main window that is really on screen with key presses, drops and triggered actions, and
// checks what it asks of the editor. The editor is played by callbacks that append to lists, so
// the tests see both the requests and their order; the host's settings are a map in memory. The
// fixture shows and activates the window before any key is sent, since shortcuts need an active
// window. Tests of settings read at the start plant them first and build their own window. The
// recent files and the Open filter are tested without a window.
ORX_QT_APP_ENVIRONMENT();

namespace {

// The host's settings as a map, for one test.
class MapSettings : public mh::Settings {
public:
    // The found pointer may be null; a key that isn't there gives an empty string, which only
    // found tells apart from an empty value.
    std::string get(const char* key, bool* found) override {
        const auto it = values.find(key);
        if (found) *found = it != values.end();
        return it == values.end() ? std::string() : it->second;
    }
    void set(const char* key, const char* text) override { values[key] = text; }
    const char* intern(const std::string& text) override { return text.c_str(); }
    // Nothing is written to disk; what set() stored stays in the map, and a later reader of the
    // same object finds it there.
    bool save() override { return true; }
    void clear() override { values.clear(); }
    bool isDebug() override { return false; }

    std::map<std::string, std::string> values;
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        panelhub::EditorRequests requests;
        requests.openMovie = [this](const QString& path) { opened << path; };
        requests.setLoop = [this](bool on) { loops << on; };
        requests.setUseProxies = [this](bool on) { proxies << on; };
        // The window gets the address of settings, which is declared before it in the fixture and
        // so is destroyed after it.
        window = std::make_unique<panelhub::MainWindow>(QStringLiteral("Orx"), &settings, requests);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A drag of these URLs over the window and, when it is taken, the drop.
    bool drop(const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at = window->rect().center();
        // Qt offers a drop only where the drag was accepted on entering, so a refused enter ends
        // the helper without a drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        // Drop events start out ignored, so true here means that the window took it.
        return dropped.isAccepted();
    }

    MapSettings settings;
    std::unique_ptr<panelhub::MainWindow> window;
    QStringList opened;
    QList<bool> loops;
    QList<bool> proxies;
    QTemporaryDir dir;
};

// F11 and F both belong to the full-screen command, and each has to work alone. The menu bar goes
// with full screen and must come back after it.
TEST_F(MainWindowTest, FullScreenKeysAndEscape) {
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_FALSE(window->menuBar()->isVisible());
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(window->menuBar()->isVisible());

    QTest::keyClick(window.get(), Qt::Key_F);
    EXPECT_TRUE(window->isFullScreen());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isFullScreen());
    QTest::keyClick(window.get(), Qt::Key_Escape);  // outside full screen Esc changes nothing
    EXPECT_FALSE(window->isFullScreen());
}

TEST_F(MainWindowTest, ControlLTogglesLoopPlayback) {
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    // The callback only records, so the alternation of true and false comes from the window's own
    // state, which starts with looping off.
    EXPECT_EQ(loops, (QList<bool>{true, false}));
}

// View > Use proxies: on unless the editor's setting says no; each toggle
// asks the editor.
TEST_F(MainWindowTest, UseProxiesFollowsTheSettingAndAsksTheEditor) {
    auto* proxyAction = window->findChild<QAction*>(QStringLiteral("Panelhub.UseProxies"));
    ASSERT_NE(proxyAction, nullptr);
    EXPECT_TRUE(proxyAction->isCheckable());
    EXPECT_TRUE(proxyAction->isChecked());
    // The entry starts checked, so the first trigger asks for false and the second for true.
    proxyAction->trigger();
    proxyAction->trigger();
    EXPECT_EQ(proxies, (QList<bool>{false, true}));

    settings.values["trackdesk.proxies"] = "0";
    // The fixture's window was built before the setting changed, so a second one is needed to read
    // it. Its requests are left empty, as nothing is triggered on it.
    panelhub::MainWindow second(QStringLiteral("Orx"), &settings, panelhub::EditorRequests());
    auto* off = second.findChild<QAction*>(QStringLiteral("Panelhub.UseProxies"));
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->isChecked());
}

// View > Properties (Ctrl+P) shows and hides the editor's properties dock,
// added after the menus were built, and stays checked while the dock is on
// show, however it was closed.
TEST_F(MainWindowTest, ViewPropertiesShowsAndHidesTheEditorsDock) {
    auto* entry = window->findChild<QAction*>(QStringLiteral("Panelhub.Properties"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isCheckable());
    EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    auto* dock = new QDockWidget(QStringLiteral("Properties"), window.get());
    // The name is set before the dock is added, so it is already in place when the window receives
    // the dock.
    dock->setObjectName(QStringLiteral("Trackdesk.Properties"));
    window->addDockWidget(Qt::RightDockWidgetArea, dock);
    // Starts hidden, so that the first Ctrl+P has to show it.
    dock->hide();

    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(entry->isChecked());
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(entry->isChecked());

    entry->trigger();
    ASSERT_TRUE(dock->isVisible());
    // Closes the dock without going through the menu entry. The check mark must follow, and the
    // next Ctrl+P must show the dock again at the first press.
    dock->close();  // its own close button
    EXPECT_FALSE(entry->isChecked());
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(dock->isVisible());
}

// The menu's keys come from the key table, as the user changed it in the
// settings; a change that clashes is not taken.
TEST(MainWindowKeysTest, AKeyChangedInTheSettingsMovesWithItsMenuEntry) {
    MapSettings settings;
    settings.values["keys.loop"] = "Ctrl+Shift+X";
    // Space already belongs to play and pause in the key table, so this change is refused and Quit
    // keeps Ctrl+Q.
    settings.values["keys.quit"] = "Space";
    QList<bool> loops;
    panelhub::EditorRequests requests;
    requests.setLoop = [&](bool on) { loops << on; };
    panelhub::MainWindow window(QStringLiteral("Orx"), &settings, requests);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The old key must be dead once the action has moved, not work beside the new one.
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(loops.isEmpty());
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(loops, QList<bool>{true});
    // Collects each entry as its text, an equals sign and its key; the text keeps the ampersand
    // that marks the mnemonic.
    QStringList menuKeys;
    for (const QAction* a : window.menuBar()->findChildren<QAction*>())
        if (!a->shortcut().isEmpty())
            menuKeys << a->text() + '=' + a->shortcut().toString(QKeySequence::PortableText);
    EXPECT_TRUE(menuKeys.contains(QStringLiteral("&Loop playback=Ctrl+Shift+X")))
        << menuKeys.join(' ').toStdString();
    EXPECT_TRUE(menuKeys.contains(QStringLiteral("&Quit=Ctrl+Q")))
        << menuKeys.join(' ').toStdString();
    // Only the clash is reported, under the name of its setting and the key that was refused.
    ASSERT_EQ(window.keys().problems().size(), 1);
    EXPECT_TRUE(window.keys().problems().front().startsWith(QStringLiteral("keys.quit: Space")));
}

TEST_F(MainWindowTest, ADroppedFileOpensAndAFolderIsRefused) {
    // A space and non-ASCII letters in the name show that the path comes through the URL
    // unchanged.
    const QString movie = dir.filePath(QStringLiteral("影片 one.mp4"));
    // An empty file is enough, since the callback only notes the path and nothing plays it.
    QFile(movie).open(QIODevice::WriteOnly);
    EXPECT_FALSE(drop({QUrl::fromLocalFile(dir.path())}));
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.org/clip.mp4"))}));
    EXPECT_TRUE(opened.isEmpty());
    // The web address comes first, so the window has to look past it to the local file instead of
    // judging the drop by its first URL.
    EXPECT_TRUE(
        drop({QUrl(QStringLiteral("https://example.org/a.mp4")), QUrl::fromLocalFile(movie)}));
    EXPECT_EQ(opened, QStringList{movie});
    EXPECT_EQ(window->lastFolder(), dir.path());
}

TEST_F(MainWindowTest, TitleNamesTheMovieOnShow) {
    window->setMovie(QStringLiteral("/films/clip.mp4"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("clip.mp4 — Orx"));
    // An empty path means no movie, and the title falls back to the bare application name.
    window->setMovie(QString());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orx"));
}

TEST(RecentFilesTest, NewestFirstOnceEachAtMostTenAndKeptInTheSettings) {
    MapSettings settings;
    {
        panelhub::RecentFiles recent(&settings);
        // Twelve files go into ten places, which leaves 11 down to 2. Adding 5 again moves it to
        // the front instead of listing it twice, so the order is 5, 11, 10 and on, and 1 is gone.
        for (int i = 0; i < 12; ++i) recent.add(QStringLiteral("/m/%1.mp4").arg(i));
        recent.add(QStringLiteral("/m/5.mp4"));
        ASSERT_EQ(recent.paths().size(), panelhub::RecentFiles::kLimit);
        EXPECT_EQ(recent.paths().front(), QStringLiteral("/m/5.mp4"));
        EXPECT_EQ(recent.paths()[1], QStringLiteral("/m/11.mp4"));
        EXPECT_EQ(recent.paths().count(QStringLiteral("/m/5.mp4")), 1);
        EXPECT_FALSE(recent.paths().contains(QStringLiteral("/m/1.mp4")));
    }
    // The first list is destroyed by now, so these entries can only come from the settings.
    const panelhub::RecentFiles again(&settings);
    EXPECT_EQ(again.paths().size(), panelhub::RecentFiles::kLimit);
    EXPECT_EQ(again.paths().front(), QStringLiteral("/m/5.mp4"));
}

TEST(RecentFilesTest, PruningTakesOutOnlyTheFilesThatAreGone) {
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept.mp4"));
    QFile(kept).open(QIODevice::WriteOnly);
    const QString gone = dir.filePath(QStringLiteral("gone.mp4"));
    MapSettings settings;
    panelhub::RecentFiles recent(&settings);
    recent.add(kept);
    recent.add(gone);
    // The result names the files taken out, not the ones that stay.
    EXPECT_EQ(recent.pruneMissing(), QStringList{gone});
    EXPECT_EQ(recent.paths(), QStringList{kept});
    // A fresh list over the same settings shows that the pruning was stored too, not just done in
    // memory.
    EXPECT_EQ(panelhub::RecentFiles(&settings).paths(), QStringList{kept});
}

// The containers people ask for, each in its group, when this FFmpeg reads them, and projects.
TEST(OpenFilterTest, ListsTheDemuxableTypesByGroupAndAllFiles) {
    // The extensions come from the FFmpeg in use, so the test names common ones and doesn't
    // compare whole lists.
    const panelhub::MediaExtensions e = panelhub::demuxableExtensions();
    for (const char* video : {"mp4", "mkv", "mov", "ts", "m2ts", "mts", "webm", "flv", "avi"})
        EXPECT_TRUE(e.video.contains(QLatin1String(video))) << video;
    for (const char* audio : {"mp3", "m4a", "wav", "ogg", "opus", "flac"})
        EXPECT_TRUE(e.audio.contains(QLatin1String(audio))) << audio;
    // Qt separates the filters of a file dialog with two semicolons. The order is fixed:
    // everything supported, video, audio, projects, all files.
    const QStringList filters = panelhub::openDialogFilter(e).split(QStringLiteral(";;"));
    ASSERT_EQ(filters.size(), 5);
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("Video (")) &&
                filters[1].contains(QStringLiteral("*.m2ts")));
    EXPECT_FALSE(filters[1].contains(QStringLiteral("*.mp3")));
    EXPECT_TRUE(filters[2].startsWith(QStringLiteral("Audio (")) &&
                filters[2].contains(QStringLiteral("*.opus")));
    // The space after "*.ts" rules out a longer extension that merely begins with ts. The first
    // filter must join the types of all three groups.
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.ts ")) &&
                filters[0].contains(QStringLiteral("*.wav")) &&
                filters[0].contains(QStringLiteral("*.otio")));
    EXPECT_EQ(filters[3], QStringLiteral("Projects (*.otio)"));
    EXPECT_EQ(filters[4], QStringLiteral("All files (*)"));
}

}  // namespace
