/*
 * Builds the main window and turns menu picks, keys and drops into calls on EditorRequests. The
 * window does not load anything itself: it passes a path on, and the title, Open Recent and the
 * current folder follow when setMovie is called. The constructor reads the settings before it
 * builds the menus, which need keys_ and recent_. Folder changes are stored as they happen, the
 * geometry on closing.
 */
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "dock_toggle.h"
#include "mh/interface.h"
#include "module_support.h"
#include "open_filter.h"
#include "recent_files.h"
#include "shortcut_list.h"
#include "window_icon.h"

namespace panelhub {
namespace {

constexpr char kGeometryKey[] = "window.geometry";
constexpr char kLastFolderKey[] = "window.lastFolder";
// How long a passing notice (one that no later state replaces) stays.
constexpr int kNoticeMs = 4000;

// The id goes in as Qt's disambiguation text, to tell entries with the same source apart. Without
// a translation the source text itself is shown.
QString translated(const char* source, const char* id) {
    return QCoreApplication::translate("Panelhub56", source, id);
}

// Reading has a side effect: a key that is not there yet is stored with an empty value. Callers
// see an empty string both for that and for null settings.
QString readSetting(mh::Settings* settings, const char* key) {
    if (!settings) return QString();
    bool found = false;
    const std::string text = settings->get(key, &found);
    if (!found) settings->set(key, "");
    return QString::fromUtf8(text.c_str());
}

// The local files among the dragged URLs, in their order (folders left out).
QStringList droppedFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir()) files << url.toLocalFile();
    return files;
}

}  // namespace

// The members are set up in the order the header declares them, so keys_ and recent_ are ready
// when buildMenus uses them.
MainWindow::MainWindow(const QString& displayName, mh::Settings* settings, EditorRequests requests)
    : displayName_(displayName),
      settings_(settings),
      requests_(std::move(requests)),
      keys_(orxmod::settingsLookup(settings)),
      recent_(std::make_unique<RecentFiles>(settings)) {
    setObjectName(QStringLiteral("Panelhub56.MainWindow"));
    setWindowTitle(displayName_);
    // The application's, so that dialogs carry it too.
    QApplication::setWindowIcon(applicationIcon());
    setWindowIcon(QApplication::windowIcon());
    setAcceptDrops(true);
    lastFolder_ = readSetting(settings_, kLastFolderKey);
    const QByteArray geometry =
        QByteArray::fromBase64(readSetting(settings_, kGeometryKey).toLatin1());
    // Without a stored geometry, or with one Qt rejects, the window starts at 1280x800.
    if (geometry.isEmpty() || !restoreGeometry(geometry)) resize(1280, 800);
    // Set before the menus are built, so that a message about missing recent files replaces it and
    // not the other way round.
    statusBar()->showMessage(translated("Ready", "status_ready"));
    buildMenus();  // may say that recent files are gone
}

// Defined here because the header only declares RecentFiles, and unique_ptr needs the full type to
// delete it.
MainWindow::~MainWindow() = default;

QAction* MainWindow::addKeyAction(QMenu* menu, const QString& text, orxkeys::KeyCommand command) {
    QAction* action = menu->addAction(text);
    // A command may have several keys, or none when the map holds no list for it; the entry then
    // works from the menu alone.
    action->setShortcuts(keys_.keys(command));
    addAction(action);
    return action;
}

// Runs once, from the constructor. It sets recentMenu_ and leaveFullScreen_, which other methods
// use without a null check.
void MainWindow::buildMenus() {
    using orxkeys::KeyCommand;
    QMenu* file = menuBar()->addMenu(translated("&File", "menu_file"));
    // Copies the function while the menu is built, whereas the entries below that capture this
    // look at requests_ when they are picked. In both cases an empty function makes the entry do
    // nothing.
    const auto request = [](const std::function<void()>& f) {
        return [f] {
            if (f) f();
        };
    };
    connect(addKeyAction(file, translated("&New project", "menu_new"), KeyCommand::NewProject),
            &QAction::triggered, this, request(requests_.newProject));
    QAction* open = addKeyAction(file, translated("&Open…", "menu_open"), KeyCommand::Open);
    connect(open, &QAction::triggered, this, &MainWindow::chooseMovie);
    recentMenu_ = file->addMenu(translated("Open &Recent", "menu_recent"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &MainWindow::refreshRecentMenu);
    // Filled at once, because the submenu must be enabled or disabled correctly before anyone
    // tries to open it.
    refreshRecentMenu();
    file->addSeparator();
    connect(addKeyAction(file, translated("&Save", "menu_save"), KeyCommand::SaveProject),
            &QAction::triggered, this, request(requests_.saveProject));
    connect(addKeyAction(file, translated("Save &As…", "menu_save_as"), KeyCommand::SaveProjectAs),
            &QAction::triggered, this, request(requests_.saveProjectAs));
    file->addSeparator();
    QAction* exportMovie =
        addKeyAction(file, translated("&Export…", "menu_export"), KeyCommand::Export);
    connect(exportMovie, &QAction::triggered, this, [this] {
        if (requests_.exportMovie) requests_.exportMovie();
    });
    file->addSeparator();
    QAction* subtitles = file->addAction(translated("Import &subtitles…", "menu_import_subtitles"));
    connect(subtitles, &QAction::triggered, this, [this] {
        if (requests_.importSubtitles) requests_.importSubtitles();
    });
    QAction* style = file->addAction(translated("Subtitle st&yle…", "menu_subtitle_style"));
    connect(style, &QAction::triggered, this, [this] {
        if (requests_.subtitleStyle) requests_.subtitleStyle();
    });
    file->addSeparator();
    QAction* quit = addKeyAction(file, translated("&Quit", "menu_quit"), KeyCommand::Quit);
    // Goes through close(), so that closeEvent stores the geometry before the application ends.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(translated("&View", "menu_view"));
    QAction* fullScreen =
        addKeyAction(view, translated("&Full screen", "menu_fullscreen"), KeyCommand::Fullscreen);
    connect(fullScreen, &QAction::triggered, this, &MainWindow::toggleFullScreen);
    leaveFullScreen_ = addKeyAction(view, translated("&Leave full screen", "menu_leave_fullscreen"),
                                    KeyCommand::LeaveFullscreen);
    // A disabled action does not answer its keys, so they stay free for other uses until
    // toggleFullScreen enables it.
    leaveFullScreen_->setEnabled(false);
    connect(leaveFullScreen_, &QAction::triggered, this, &MainWindow::leaveFullScreen);
    view->addSeparator();
    QAction* loop = addKeyAction(view, translated("&Loop playback", "menu_loop"), KeyCommand::Loop);
    loop->setCheckable(true);
    connect(loop, &QAction::toggled, this, [this](bool on) {
        if (requests_.setLoop) requests_.setLoop(on);
        statusBar()->showMessage(on ? translated("Loop playback on", "loop_on")
                                    : translated("Loop playback off", "loop_off"),
                                 kNoticeMs);
    });
    // On unless the editor's setting says "0" (it keeps the setting).
    bool proxiesKnown = false;
    const std::string proxiesSetting =
        settings_ ? settings_->get("trackdesk.proxies", &proxiesKnown) : std::string();
    QAction* proxies = view->addAction(translated("Use &proxies", "menu_proxies"));
    proxies->setObjectName(QStringLiteral("Panelhub.UseProxies"));
    proxies->setCheckable(true);
    // Set before the connection below, so that showing the stored state neither calls the editor
    // nor puts up a notice. A missing setting or "1" gives a check, "0" none.
    proxies->setChecked(!proxiesKnown || proxiesSetting != "0");
    connect(proxies, &QAction::toggled, this, [this](bool on) {
        if (requests_.setUseProxies) requests_.setUseProxies(on);
        statusBar()->showMessage(on ? translated("Proxies in use", "proxies_on")
                                    : translated("Proxies not in use: the preview shows the movie "
                                                 "itself",
                                                 "proxies_off"),
                                 kNoticeMs);
    });
    view->addSeparator();
    // The editor's dock of the selected clip's properties.
    QAction* properties = addKeyAction(view, translated("P&roperties", "menu_properties"),
                                       KeyCommand::ShowProperties);
    // panelhub.trigger finds entries by object name, so renaming one breaks whoever picks it that
    // way.
    properties->setObjectName(QStringLiteral("Panelhub.Properties"));
    // Must follow addKeyAction: bindDockToggle looks through the menus the action is already in,
    // to update the check when they open.
    bindDockToggle(this, properties, QStringLiteral("Trackdesk.Properties"));

    QMenu* audio = menuBar()->addMenu(translated("&Audio", "menu_audio"));
    QAction* record = addKeyAction(audio, translated("&Record voice…", "menu_record_voice"),
                                   KeyCommand::RecordVoice);
    connect(record, &QAction::triggered, this, [this] {
        if (requests_.recordVoice) requests_.recordVoice();
    });
    QAction* ducking = audio->addAction(translated("&Ducking…", "menu_ducking"));
    ducking->setObjectName(QStringLiteral("Panelhub.Ducking"));
    connect(ducking, &QAction::triggered, this, [this] {
        if (requests_.ducking) requests_.ducking();
    });

    QMenu* help = menuBar()->addMenu(translated("&Help", "menu_help"));
    QAction* keys =
        addKeyAction(help, translated("&Keyboard shortcuts", "menu_keys"), KeyCommand::Help);
    connect(keys, &QAction::triggered, this, [this] { showShortcutsDialog(this, keys_); });
}

// An empty path resets only the title and movie_; Open Recent and the last folder stay as they
// are.
void MainWindow::setMovie(const QString& path) {
    movie_ = path;
    if (path.isEmpty()) {
        setWindowTitle(displayName_);
        return;
    }
    const QFileInfo info(path);
    setWindowTitle(info.fileName() + QStringLiteral(" — ") + displayName_);
    recent_->add(info.absoluteFilePath());
    rememberFolder(info.absolutePath());
    // Needed here as well as on opening: an empty submenu is disabled and cannot open, so the
    // first movie has to enable it.
    refreshRecentMenu();
}

void MainWindow::showUnreadableSettings(const QString& path) {
    // Has no timeout, so it stays until another message takes its place.
    statusBar()->showMessage(
        translated("Cannot read the settings file %1: running on defaults, changes are not saved",
                   "settings_unreadable")
            .arg(path));
}

void MainWindow::chooseMovie() {
    // The current movie's folder, else the last one a movie came from.
    QString folder = movie_.isEmpty() ? lastFolder_ : QFileInfo(movie_).absolutePath();
    // The folder may have been deleted or unplugged since it was stored, hence the check before
    // falling back to the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    const QString path =
        QFileDialog::getOpenFileName(this, translated("Open a movie or a project", "open_title"),
                                     folder, openDialogFilter(demuxableExtensions()));
    // Empty when the dialog was cancelled; nothing is remembered or opened then.
    if (path.isEmpty()) return;
    rememberFolder(QFileInfo(path).absolutePath());
    if (requests_.openMovie) requests_.openMovie(path);
}

void MainWindow::refreshRecentMenu() {
    // Pruned first, so that the entries built below come from the shortened list.
    const QStringList gone = recent_->pruneMissing();
    if (!gone.isEmpty()) {
        QStringList names;
        for (const QString& path : gone) names << QFileInfo(path).fileName();
        statusBar()->showMessage(
            translated("No longer there, removed from Open Recent: %1", "recent_pruned")
                .arg(names.join(QStringLiteral(", "))));
    }
    // Deletes the old actions, including one whose pick led here. The entries below therefore
    // capture their path by value and do not read it back from the action.
    recentMenu_->clear();
    for (const QString& path : recent_->paths()) {
        QAction* a = recentMenu_->addAction(QFileInfo(path).fileName());
        a->setToolTip(path);
        a->setData(path);
        // Queued: the menu is rebuilt on the way, and the action must outlive its signal.
        connect(
            a, &QAction::triggered, this, [this, path] { openRecent(path); }, Qt::QueuedConnection);
    }
    if (!recent_->paths().isEmpty()) {
        recentMenu_->addSeparator();
        connect(
            recentMenu_->addAction(translated("&Clear the list", "recent_clear")),
            &QAction::triggered, this,
            [this] {
                recent_->clear();
                refreshRecentMenu();
            },
            Qt::QueuedConnection);
    }
    recentMenu_->setEnabled(!recent_->paths().isEmpty());
}

QStringList MainWindow::recentFiles() const { return recent_->paths(); }

void MainWindow::openRecent(const QString& path) {
    // The file may have gone since the menu was built.
    if (!QFileInfo::exists(path)) {
        recent_->remove(path);
        refreshRecentMenu();
        // Comes after the refresh, which may show a message of its own, so that the file just
        // picked is the one named.
        statusBar()->showMessage(
            translated("No longer there, removed from Open Recent: %1", "recent_pruned")
                .arg(QFileInfo(path).fileName()));
        return;
    }
    if (requests_.openMovie) requests_.openMovie(path);
}

void MainWindow::rememberFolder(const QString& folder) {
    // An unchanged folder is not written to the settings again. Without settings, lastFolder_
    // still holds for the running session.
    if (folder.isEmpty() || folder == lastFolder_) return;
    lastFolder_ = folder;
    if (settings_) settings_->set(kLastFolderKey, folder.toUtf8().constData());
}

void MainWindow::toggleFullScreen() {
    if (isFullScreen()) return leaveFullScreen();
    // Noted before showFullScreen, which drops the maximised state; leaveFullScreen needs it to
    // choose how to come back.
    wasMaximized_ = isMaximized();
    menuBar()->hide();
    statusBar()->hide();
    leaveFullScreen_->setEnabled(true);
    showFullScreen();
}

void MainWindow::leaveFullScreen() {
    // Without this check a call outside full screen would go on to showNormal or showMaximized and
    // change the window's state.
    if (!isFullScreen()) return;
    leaveFullScreen_->setEnabled(false);
    menuBar()->show();
    statusBar()->show();
    if (wasMaximized_)
        showMaximized();
    else
        showNormal();
}

void MainWindow::saveGeometryNow() {
    // The geometry is binary and may contain zero bytes, which would cut a C string short; Base64
    // keeps it whole, and the constructor decodes it.
    if (settings_) settings_->set(kGeometryKey, saveGeometry().toBase64().constData());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Left unaccepted, as with text or nothing but folders, the drag gets no drop event here.
    if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty()) return;
    // Accepted before the editor is asked, so the drop counts as taken whichever request handles
    // it.
    event->acceptProposedAction();
    rememberFolder(QFileInfo(files.front()).absolutePath());
    // With a project open the files go into it; else the first opens as Open does.
    if (requests_.addFiles && requests_.addFiles(files)) return;
    // Only the first file is opened: of three files dropped without a project, the other two are
    // ignored.
    if (requests_.openMovie) requests_.openMovie(files.front());
}

// The close button, File > Quit and panelhub.quit all end up here.
void MainWindow::closeEvent(QCloseEvent* event) {
    // saveGeometry keeps the normal geometry of a full-screen or maximised window.
    saveGeometryNow();
    event->accept();
    // Other modules may keep top-level windows of their own; the main window
    // going away still ends the application.
    QCoreApplication::quit();
}

}  // namespace panelhub
