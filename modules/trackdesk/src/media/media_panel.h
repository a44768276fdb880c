#pragma once
// The media panel: the project's files, one row each with a thumbnail (made
// by the timeline's media cache, off the GUI thread), its length, frame
// size, rate and codecs (read on a thread of its own, so a project of many
// files opens at once), files that are not there marked offline. A row
// dragged out carries its path as "application/x-orx-media" (and as a file
// URL), which the timeline takes. An offline row is relinked to another
// file from its context menu ("Relink…") or by a double-click.

#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace trackdesk {

class ProjectSession;
class TimelineMedia;

class MediaPanel : public QListWidget {
    Q_OBJECT
public:
    explicit MediaPanel(ProjectSession* session, QWidget* parent = nullptr);
    ~MediaPanel() override;

    // The files listed, in order.
    QStringList files() const;
    // A row's text, e.g. "a.mp4 · 0:10 · 1280×720 · 25 fps · h264/aac".
    QString rowText(int row) const { return item(row) ? item(row)->text() : QString(); }
    bool offline(int row) const;
    // Where the rows' thumbnails come from (none without it); not owned.
    void setThumbnails(TimelineMedia* media);

    // Asks for the file to relink the row's media to (empty: given up); a
    // file dialog unless replaced (tests).
    using FileChooser = std::function<QString(const QString& missingFile)>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // Relinks every clip of the row's media to a chosen file in one undo
    // step; statusMessage() says why when it cannot.
    void relink(int row);

signals:
    void statusMessage(const QString& text);

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*> items) const override;
    QStringList mimeTypes() const override;

private:
    void refresh();
    void showMenu(const QPoint& at);
    // Each row's thumbnail once it has been made.
    void showThumbnails();
    void describe(const QString& file, const QString& text);

    ProjectSession* session_;
    FileChooser chooseFile_;
    QPointer<TimelineMedia> thumbnails_;
    std::thread reader_;
    std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace trackdesk
