#pragma once
// The application's main window: a File menu, a status bar and a central area
// that another module fills. Closing it ends the application.

#include <QMainWindow>
#include <functional>

namespace panelhub {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // openMovie runs with the path the user picked in File > Open….
    MainWindow(const QString& title, std::function<void(const QString&)> openMovie);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseMovie();

    std::function<void(const QString&)> openMovie_;
};

}  // namespace panelhub
