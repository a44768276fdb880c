#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenuBar>
#include <QStatusBar>

namespace panelhub {
namespace {

QString translated(const char* source, const char* id) {
    return QCoreApplication::translate("Panelhub56", source, id);
}

}  // namespace

MainWindow::MainWindow(const QString& title, std::function<void(const QString&)> openMovie)
    : openMovie_(std::move(openMovie)) {
    setObjectName(QStringLiteral("Panelhub56.MainWindow"));
    setWindowTitle(title);
    resize(1280, 800);

    QMenu* file = menuBar()->addMenu(translated("&File", "menu_file"));
    QAction* open = file->addAction(translated("&Open…", "menu_open"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &MainWindow::chooseMovie);
    file->addSeparator();
    QAction* quit = file->addAction(translated("&Quit", "menu_quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    statusBar()->showMessage(translated("Ready", "status_ready"));
}

void MainWindow::chooseMovie() {
    const QString path = QFileDialog::getOpenFileName(
        this, translated("Open a movie", "open_title"), QString(),
        translated("Movies (*.mp4 *.mov *.mkv *.avi *.webm *.m4v);;All files (*)", "open_filter"));
    if (!path.isEmpty() && openMovie_) openMovie_(path);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Other modules may keep top-level windows of their own; the main window
    // going away still ends the application.
    QCoreApplication::quit();
}

}  // namespace panelhub
