#pragma once
// A notice at the right end of the status bar that outlives the passing
// messages ("Opened …", "Playing") of the movie it is about: the program's
// word on the command line, e.g. files given beside the one that opened.

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

namespace panelhub {

class StatusNotice : public QObject {
    Q_OBJECT
public:
    explicit StatusNotice(QStatusBar* bar);

    void show(const QString& text);
    QString text() const;
    // The window shows another movie: the notice was about the first one
    // (the first movie shown after the notice keeps it; an empty path, a
    // movie that did not open, changes nothing).
    void movieShown(const QString& path);

private:
    QLabel* label_;
    QString noticeMovie_;
};

}  // namespace panelhub
