// Trackdesk: handles "loadProject" and fills the main window with the editor.
//
// The main window comes from Panelhub56 ("panelhub.window"), which the host
// loads after this module, so the editor is built once the event loop runs;
// a project that arrives earlier waits for it. Without Panelhub56 the editor
// opens a window of its own.
//
// Commands (arguments are text values):
//   "loadProject"       <.otio project, or movie path, or a file:// URL>: a
//                       project opens as the project (asking first about
//                       unsaved edits), a movie in the Source view and, while
//                       the project is empty, as a one-clip project
//   "trackdesk.addFiles" <paths, one a line>: files dropped on the window,
//                       appended to the project while one is open ->
//                       true when the project took them (the status bar
//                       says what went in and what not); false with none
//                       open, and the caller opens the first
//   "trackdesk.newProject", "trackdesk.save" -> true when saved,
//   "trackdesk.saveAs"  [<.otio path>; a dialog asks without] -> true when saved
//   "trackdesk.play", "trackdesk.pause"
//   "trackdesk.seek"    <milliseconds>
//   "trackdesk.grab"    <png path> -> true when the preview's picture was saved
//   "trackdesk.loop"    <1|0> -> playback starts again at the end, or not
//   "trackdesk.export"  -> shows File > Export… (export/export_commands.h)
//   "trackdesk.proxies" <1|0> -> movies slow to scrub get a proxy that
//                       scrubbing shows, or not (kept in the setting)
// The properties panel's are in testing/properties_commands.h, the
// subtitle commands in subtitles/subtitle_commands.h, those that
// record takes in dubbing/dubbing_commands.h; the commands for tests and
// benchmarks (the state, input as a person gives it, pictures and frames on
// screen) are in testing/test_commands.h.
//
// Settings: "trackdesk.autoplay" ("1" by default): a movie plays as soon as it
// is open; "trackdesk.volume" (percent, "100") and "trackdesk.muted" ("0"):
// the sound controls as the user left them; "trackdesk.proxies" ("1"):
// proxies are made and used (View > Use proxies).

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>

#include "autosave_store.h"
#include "cue_editing.h"
#include "dubbing_commands.h"
#include "dubbing_session.h"
#include "editor_probe.h"
#include "editor_widget.h"
#include "export_commands.h"
#include "export_launcher.h"
#include "key_map.h"
#include "media_panel.h"
#include "mh/interface.h"
#include "module_support.h"
#include "monitor_take_clock.h"
#include "movie_path.h"
#include "program_binding.h"
#include "program_commands.h"
#include "program_monitor.h"
#include "project_actions.h"
#include "project_commands.h"
#include "project_session.h"
#include "project_snapshot.h"
#include "properties_commands.h"
#include "properties_panel.h"
#include "reelview/movie_info.h"
#include "sound_output_log.h"
#include "subtitle_commands.h"
#include "test_commands.h"
#include "texts.h"
#include "timeline_commands.h"
#include "timeline_view.h"
#include "workspace.h"

MH_DECLARE_SLOT();

namespace {

struct Desk {
    // The central widget: the media panel, the previews, the timeline and
    // the project session they share.
    QPointer<trackdesk::Workspace> workspace;
    // The source view (the workspace's "Source" preview).
    QPointer<trackdesk::EditorWidget> editor;
    // Open, new, save and the questions about unsaved edits.
    QPointer<trackdesk::ProjectActions> actions;
    // What the test commands read; a child of the editor.
    QPointer<trackdesk::EditorProbe> probe;
    // File > Export…: the dialog (a child of the workspace) and the project
    // file it hands to orxrender.
    std::unique_ptr<trackdesk::ProjectSnapshot> snapshot;
    std::unique_ptr<trackdesk::ExportLauncher> exporter;
    QPointer<trackdesk::TimelineView> timeline;
    // The project monitor (the workspace's "Project" preview).
    QPointer<trackdesk::ProgramMonitor> monitor;
    // Recording takes over the project; a child of the workspace.
    QPointer<trackdesk::DubbingSession> dubbing;
    // The selected clip's properties, in a dock of the main window.
    QPointer<trackdesk::PropertiesPanel> properties;
    QString pendingProject;
    bool autoPlay = true;
    int volume = 100;
    bool muted = false;
    bool proxies = true;
};
Desk* g_desk = nullptr;

QString textOf(const mh::Value& v) { return QString::fromUtf8(v.toText().c_str()); }

constexpr char kVolumeKey[] = "trackdesk.volume";
constexpr char kMutedKey[] = "trackdesk.muted";
constexpr char kProxiesKey[] = "trackdesk.proxies";

// A setting's text, written with its default when absent.
std::string setting(mh::Settings* settings, const char* key, const char* fallback) {
    bool found = false;
    const std::string value = settings->get(key, &found);
    if (found) return value;
    settings->set(key, fallback);
    return fallback;
}

void readSettings(mh::Settings* settings) {
    const std::string autoPlay = setting(settings, "trackdesk.autoplay", "1");
    g_desk->autoPlay = autoPlay.empty() || mh::Value(autoPlay.c_str()).toBool();
    bool number = false;
    const int volume = QString::fromStdString(setting(settings, kVolumeKey, "100")).toInt(&number);
    g_desk->volume = number ? std::clamp(volume, 0, 100) : 100;
    g_desk->muted = mh::Value(setting(settings, kMutedKey, "0").c_str()).toBool();
    const std::string proxies = setting(settings, kProxiesKey, "1");
    g_desk->proxies = proxies.empty() || mh::Value(proxies.c_str()).toBool();
}

void rememberVolume(int percent, bool muted) {
    if (!mh_iface || !mh_iface->settings) return;
    mh_iface->settings->set(kVolumeKey, std::to_string(percent).c_str());
    mh_iface->settings->set(kMutedKey, muted ? "1" : "0");
}

void buildEditor() {
    if (!g_desk || g_desk->editor) return;
    QMainWindow* window = nullptr;
    if (mh_iface && mh_iface->commands->has("panelhub.window")) {
        const mh::ValueList found = mh_iface->commands->invoke("panelhub.window", mh::Value());
        if (!found.empty())
            window = reinterpret_cast<QMainWindow*>(static_cast<quintptr>(found.front().toInt()));
    }
    if (window) {
        g_desk->workspace = new trackdesk::Workspace(window->statusBar());
        window->setCentralWidget(g_desk->workspace);
        // The selected clip's properties, docked at the right; hidden until
        // asked for (View > Properties finds it by its object name).
        auto* dock =
            new QDockWidget(trackdesk::translated("Properties", "properties_dock"), window);
        dock->setObjectName(QStringLiteral("Trackdesk.Properties"));
        auto* panel = new trackdesk::PropertiesPanel(g_desk->workspace->session(), dock);
        g_desk->properties = panel;
        dock->setWidget(panel);
        window->addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->hide();
        QStatusBar* status = window->statusBar();
        QObject::connect(panel, &trackdesk::PropertiesPanel::statusMessage, status,
                         [status](const QString& text) { status->showMessage(text, 5000); });
    } else {
        MH_LOG(2, "no main window from Panelhub56; the editor opens its own");
        g_desk->workspace = new trackdesk::Workspace(nullptr);
        g_desk->workspace->setAttribute(Qt::WA_DeleteOnClose);
        g_desk->workspace->resize(1024, 720);
        g_desk->workspace->show();
    }
    g_desk->editor = g_desk->workspace->sourceView();
    g_desk->snapshot = std::make_unique<trackdesk::ProjectSnapshot>(g_desk->workspace->session());
    trackdesk::ProjectSnapshot* snapshot = g_desk->snapshot.get();
    g_desk->exporter = std::make_unique<trackdesk::ExportLauncher>(
        g_desk->workspace, [snapshot] { return snapshot->write(); },
        [snapshot] { return snapshot->suggestedFile(); });
    auto* timeline = new trackdesk::TimelineView(g_desk->workspace->session());
    g_desk->timeline = timeline;
    g_desk->workspace->setTimelineWidget(timeline);
    new trackdesk::CueEditing(timeline);
    if (QStatusBar* bar = g_desk->workspace->statusBar())
        QObject::connect(timeline, &trackdesk::TimelineView::statusMessage, bar,
                         [bar](const QString& text) { bar->showMessage(text, 5000); });
    auto* mediaPanel = new trackdesk::MediaPanel(g_desk->workspace->session());
    mediaPanel->setThumbnails(&timeline->media());
    g_desk->workspace->setMediaPanel(mediaPanel);
    if (QStatusBar* bar = g_desk->workspace->statusBar())
        QObject::connect(mediaPanel, &trackdesk::MediaPanel::statusMessage, bar,
                         [bar](const QString& text) { bar->showMessage(text, 5000); });
    g_desk->actions = new trackdesk::ProjectActions(
        g_desk->workspace, window ? static_cast<QWidget*>(window) : g_desk->workspace.data());
    const QString autosaves = trackdesk::autosaveFolder(
        mh_iface && mh_iface->appInfo
            ? QString::fromStdString(mh_iface->appInfo->value(mh::kConfigDirValue).toText())
            : QString());
    if (!autosaves.isEmpty()) {
        g_desk->workspace->session()->setAutosavePath(
            trackdesk::autosaveFileFor(autosaves, QCoreApplication::applicationPid()));
        // After the window is up, so that the question has it as its parent.
        QTimer::singleShot(0, g_desk->actions,
                           [autosaves] { g_desk->actions->offerLeftAutosaves(autosaves); });
    }
    g_desk->monitor = trackdesk::bindProgramMonitor(g_desk->workspace);
    g_desk->probe = new trackdesk::EditorProbe(g_desk->editor);
    // A take is recorded while the project monitor plays it.
    // A take is recorded while the project monitor plays it; the session
    // owns the clock, which it still uses as it goes.
    auto* takeClock = new trackdesk::MonitorTakeClock(g_desk->workspace, g_desk->monitor);
    g_desk->dubbing =
        new trackdesk::DubbingSession(g_desk->workspace->session(), takeClock, g_desk->workspace);
    takeClock->setParent(g_desk->dubbing);
    g_desk->editor->setAutoPlay(g_desk->autoPlay);
    // The same keys as the main window's: Panelhub56 logs what it could not take.
    if (mh_iface && mh_iface->settings)
        g_desk->editor->setKeys(orxkeys::KeyMap(orxmod::settingsLookup(mh_iface->settings)));
    g_desk->editor->setVolume(g_desk->volume, g_desk->muted);
    g_desk->editor->setUseProxies(g_desk->proxies);
    QObject::connect(g_desk->editor, &trackdesk::EditorWidget::volumeChanged, &rememberVolume);
    // The window shows which movie is open ("panelhub.movie").
    QObject::connect(
        g_desk->editor, &trackdesk::EditorWidget::movieChanged, [](const QString& path) {
            if (mh_iface && mh_iface->commands->has("panelhub.movie"))
                mh_iface->commands->invoke("panelhub.movie", mh::Value(path.toUtf8().constData()));
        });
    QObject::connect(g_desk->editor, &trackdesk::EditorWidget::fullScreenRequested, [] {
        if (mh_iface && mh_iface->commands->has("panelhub.fullscreen"))
            mh_iface->commands->invoke("panelhub.fullscreen", mh::Value());
    });
    if (!g_desk->pendingProject.isEmpty()) {
        g_desk->actions->open(g_desk->pendingProject);
        g_desk->pendingProject.clear();
    }
}

// Runs the handler on the editor; an empty list while there is none or when
// invoked off the GUI thread.
template <typename F>
mh::Commands::Handler onEditor(F f) {
    return [f](const mh::Value& v) -> mh::ValueList {
        if (!orxmod::onGuiThread()) {
            MH_LOG(2, "editor commands run on the GUI thread only");
            return {};
        }
        if (!g_desk || !g_desk->editor) return {};
        return f(*g_desk->editor, v);
    };
}

mh::ValueList done() { return {mh::Value(true)}; }

// The same for the project's actions, with the argument as text.
template <typename F>
mh::Commands::Handler onActions(F f) {
    return [f](const mh::Value& v) -> mh::ValueList {
        if (!orxmod::onGuiThread() || !g_desk || !g_desk->actions) return {};
        return f(*g_desk->actions, trackdesk::localMoviePath(textOf(v)));
    };
}

void registerCommands(mh::Commands* commands) {
    commands->add("loadProject", [](const mh::Value& path) {
        const QString movie = trackdesk::localMoviePath(textOf(path));
        MH_LOG(4, "loadProject %s", movie.toUtf8().constData());
        orxmod::runOnGuiThread([movie] {
            if (!g_desk) return;
            if (g_desk->actions)
                g_desk->actions->open(movie);
            else
                g_desk->pendingProject = movie;
        });
        return done();
    });
    commands->add("trackdesk.play", onEditor([](trackdesk::EditorWidget& e, const mh::Value&) {
                      e.play();
                      return done();
                  }));
    commands->add("trackdesk.pause", onEditor([](trackdesk::EditorWidget& e, const mh::Value&) {
                      e.pause();
                      return done();
                  }));
    commands->add("trackdesk.seek", onEditor([](trackdesk::EditorWidget& e, const mh::Value& ms) {
                      e.seek(static_cast<int>(ms.toInt()));
                      return done();
                  }));
    commands->add("trackdesk.loop", onEditor([](trackdesk::EditorWidget& e, const mh::Value& on) {
                      e.setLoop(on.toBool());
                      return done();
                  }));
    commands->add("trackdesk.proxies",
                  onEditor([](trackdesk::EditorWidget& e, const mh::Value& on) {
                      e.setUseProxies(on.toBool());
                      if (mh_iface && mh_iface->settings)
                          mh_iface->settings->set(kProxiesKey, on.toBool() ? "1" : "0");
                      return done();
                  }));
    commands->add(
        "trackdesk.grab", onEditor([](trackdesk::EditorWidget& e, const mh::Value& path) {
            return mh::ValueList{mh::Value(!path.text().empty() && e.grabPreview(textOf(path)))};
        }));
    trackdesk::addTimelineCommands(commands, []() -> trackdesk::TimelineView* {
        return g_desk ? g_desk->timeline.data() : nullptr;
    });
    trackdesk::addSubtitleCommands(commands, []() -> trackdesk::Workspace* {
        return g_desk ? g_desk->workspace.data() : nullptr;
    });
    commands->add("trackdesk.addFiles", [](const mh::Value& v) -> mh::ValueList {
        if (!orxmod::onGuiThread() || !g_desk || !g_desk->actions) return {mh::Value(false)};
        QStringList files;
        for (const QString& line : textOf(v).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            files << trackdesk::localMoviePath(line);
        return {mh::Value(g_desk->actions->addDroppedFiles(files))};
    });
    commands->add("trackdesk.newProject",
                  onActions([](trackdesk::ProjectActions& a, const QString&) {
                      a.newProject();
                      return done();
                  }));
    commands->add("trackdesk.save", onActions([](trackdesk::ProjectActions& a, const QString&) {
                      return mh::ValueList{mh::Value(a.save())};
                  }));
    commands->add("trackdesk.saveAs",
                  onActions([](trackdesk::ProjectActions& a, const QString& path) {
                      return mh::ValueList{mh::Value(a.saveAs(path))};
                  }));
    trackdesk::addProjectCommands(
        commands, [] { return g_desk ? g_desk->workspace.data() : nullptr; },
        [] { return g_desk ? g_desk->actions.data() : nullptr; });
    trackdesk::addTestCommands(commands, []() -> trackdesk::EditorProbe* {
        return g_desk ? g_desk->probe.data() : nullptr;
    });
    trackdesk::addExportCommands(commands, []() -> trackdesk::ExportLauncher* {
        return g_desk ? g_desk->exporter.get() : nullptr;
    });
    trackdesk::addProgramCommands(
        commands,
        []() -> trackdesk::Workspace* { return g_desk ? g_desk->workspace.data() : nullptr; },
        []() -> trackdesk::ProgramMonitor* { return g_desk ? g_desk->monitor.data() : nullptr; });
    trackdesk::addPropertiesCommands(commands, []() -> trackdesk::PropertiesPanel* {
        return g_desk ? g_desk->properties.data() : nullptr;
    });
    trackdesk::addDubbingCommands(
        commands,
        []() -> trackdesk::DubbingSession* { return g_desk ? g_desk->dubbing.data() : nullptr; },
        []() -> QWidget* { return g_desk ? g_desk->workspace->window() : nullptr; });
}

void removeCommands() {
    orxmod::removeCommands(
        mh_iface, {"loadProject", "trackdesk.play", "trackdesk.pause", "trackdesk.seek",
                   "trackdesk.grab", "trackdesk.loop", "trackdesk.proxies", "trackdesk.newProject",
                   "trackdesk.save", "trackdesk.saveAs", "trackdesk.addFiles"});
    trackdesk::removeProjectCommands(mh_iface);
    trackdesk::removeTestCommands(mh_iface);
    trackdesk::removeExportCommands(mh_iface);
    trackdesk::removeTimelineCommands(mh_iface);
    trackdesk::removeSubtitleCommands(mh_iface);
    trackdesk::removeProgramCommands(mh_iface);
    trackdesk::removeDubbingCommands(mh_iface);
    trackdesk::removePropertiesCommands(mh_iface);
}

// The editor's destructor stops the playback threads.
void tearDown() {
    removeCommands();
    if (g_desk && g_desk->workspace) {
        // Quitting on purpose: nothing to restore at the next start.
        g_desk->workspace->session()->removeAutosave();
        delete g_desk->workspace.data();
    }
    delete g_desk;
    g_desk = nullptr;
    // After the playback has closed the device, which says so.
    trackdesk::logSoundOutputLines(false);
    // The decoder library keeps idle thumbnail decoders (with their threads)
    // for the next request; there is none after this, and threads still
    // running when the process ends trip up the exit.
    orxa::memCollection(0);
}

void forget() {
    removeCommands();
    g_desk = nullptr;
    trackdesk::logSoundOutputLines(false);
}

}  // namespace

extern "C" MH_EXPORT int mh_module_init(mh::Interface* iface) {
    if (!iface || !iface->commands || !iface->settings ||
        !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 1;
    if (g_desk) return 0;
    g_desk = new Desk;
    trackdesk::logSoundOutputLines(true);
    readSettings(iface->settings);
    registerCommands(iface->commands);
    QTimer::singleShot(0, qApp, &buildEditor);
    orxmod::tearDownAtQuit(&tearDown);
    return 0;
}

extern "C" MH_EXPORT void mh_module_uninit() { orxmod::uninit(&tearDown, &forget); }
