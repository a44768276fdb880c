#pragma once
// The application's main window: menus (File, View, Help), a status bar and a
// central area that another module fills. It takes files dropped on it (into
// the project open, else the first opened as a movie), keeps the recently
// opened ones, remembers its geometry and the last folder, and goes full
// screen. Closing it ends the application.

#include <QMainWindow>
#include <functional>
#include <memory>

#include "key_map.h"

class QMenu;

namespace mh {
class Settings;
}

namespace panelhub {

class RecentFiles;

// What the window asks of the editor.
struct EditorRequests {
    std::function<void(const QString&)> openMovie;
    // Files dropped on the window, for the project open: true when it took
    // them; otherwise the first is opened as openMovie does.
    std::function<bool(const QStringList&)> addFiles;
    std::function<void(bool)> setLoop;
    // File > New project, Save, Save As… (the editor asks what it must).
    std::function<void()> newProject;
    std::function<void()> saveProject;
    std::function<void()> saveProjectAs;
    // File > Export…: the editor's export dialog.
    std::function<void()> exportMovie;
    std::function<void(bool)> setUseProxies;
    // File > Import subtitles… and Subtitle style…
    std::function<void()> importSubtitles;
    std::function<void()> subtitleStyle;
    // Opens the record dialog of the dubbing.
    std::function<void()> recordVoice;
    // Opens the ducking dialog (which tracks are voice, which music).
    std::function<void()> ducking;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // displayName: the application's name in the interface language.
    // settings: where the window keeps what it remembers (may be null).
    MainWindow(const QString& displayName, mh::Settings* settings, EditorRequests requests);
    ~MainWindow() override;

    // The movie on show (empty: none): the title names it, Open Recent and the
    // Open dialog's folder follow it.
    void setMovie(const QString& path);
    // File > Open…: the dialog, then the editor opens the chosen file.
    void chooseMovie();
    void toggleFullScreen();
    void leaveFullScreen();
    // Takes the files that are gone out of Open Recent (with a message) and
    // rebuilds the menu; runs whenever the menu opens.
    void refreshRecentMenu();
    QStringList recentFiles() const;
    QString lastFolder() const { return lastFolder_; }

    // Tells the user that the settings file at `path` could not be read.
    void showUnreadableSettings(const QString& path);
    // The keys in effect: the key table with the user's changes from the
    // settings; its problems() are the changes that were not taken.
    const orxkeys::KeyMap& keys() const { return keys_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    // A menu entry for a command of the key table, with its keys, answering
    // them in full screen too (where the menu bar is hidden).
    QAction* addKeyAction(QMenu* menu, const QString& text, orxkeys::KeyCommand command);
    void openRecent(const QString& path);
    void rememberFolder(const QString& folder);
    void saveGeometryNow();

    const QString displayName_;
    mh::Settings* settings_;
    EditorRequests requests_;
    const orxkeys::KeyMap keys_;
    std::unique_ptr<RecentFiles> recent_;
    QMenu* recentMenu_ = nullptr;
    QAction* leaveFullScreen_ = nullptr;
    QString movie_;
    QString lastFolder_;
    bool wasMaximized_ = false;
};

}  // namespace panelhub
