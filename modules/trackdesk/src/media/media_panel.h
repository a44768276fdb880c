#pragma once
// The media panel: the project's files, one row each with its length, frame
// size, rate and codecs (read on a thread of its own, so a project of many
// files opens at once), files that are not there marked offline. A row
// dragged out carries its path as "application/x-orx-media" (and as a file
// URL), which the timeline takes.

#include <QListWidget>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>

namespace trackdesk {

class ProjectSession;

class MediaPanel : public QListWidget {
    Q_OBJECT
public:
    explicit MediaPanel(ProjectSession* session, QWidget* parent = nullptr);
    ~MediaPanel() override;

    // The files listed, in order.
    QStringList files() const;
    // A row's text, e.g. "a.mp4 · 0:10 · 1280×720 · 25 fps · h264/aac".
    QString rowText(int row) const { return item(row) ? item(row)->text() : QString(); }

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*> items) const override;
    QStringList mimeTypes() const override;

private:
    void refresh();
    void describe(const QString& file, const QString& text);

    ProjectSession* session_;
    std::thread reader_;
    std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace trackdesk
