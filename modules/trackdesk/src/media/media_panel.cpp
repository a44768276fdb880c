/*
 * Lists each media file of the project once and keeps the list in step with the session's edits.
 * refresh() rebuilds the rows with bare file names, then starts a thread that reads the facts and
 * posts each text back to the GUI thread, where describe() puts it on the matching row. Thumbnails
 * come separately, whenever the media cache reports a change. A relink edits the project through
 * the session, not the rows. stop_ is shared by the panel and its thread; the widgets are touched
 * on the GUI thread only.
 */
#include "media_panel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "media_probe.h"
#include "project_session.h"
#include "reelview/movie_info.h"
#include "texts.h"
#include "timeline_media.h"

namespace trackdesk {
namespace {

constexpr char kMediaMime[] = "application/x-orx-media";
constexpr int kFileRole = Qt::UserRole;
constexpr int kUrlRole = Qt::UserRole + 1;  // as the clips hold it

QString lengthText(int ms) {
    // Whole seconds, rounded down: 3725000 ms reads 1:02:05 and 10400 ms reads 0:10.
    const int s = ms / 1000;
    return s >= 3600 ? QStringLiteral("%1:%2:%3")
                           .arg(s / 3600)
                           .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(s % 60, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The facts of one file, read from the decoder library (blocks).
QString factsOf(const QString& file) {
    const QString name = QFileInfo(file).fileName();
    if (!QFileInfo::exists(file)) return translated("%1 · offline", "media_offline").arg(name);
    const orxa::MovieInfo info = orxa::getMovieInfo(file);
    const orxa::MovieCoding coding = orxa::getMovieCoding(file);
    QStringList parts{name, lengthText(info.durationMs)};
    if (info.width > 0)
        parts << QStringLiteral("%1×%2").arg(info.width).arg(info.height)
              << QStringLiteral("%1 fps").arg(info.fps, 0, 'f', 2);
    QStringList codecs;
    if (!coding.videoCodec.isEmpty()) codecs << coding.videoCodec;
    if (!coding.audioCodec.isEmpty()) codecs << coding.audioCodec;
    if (!codecs.isEmpty()) parts << codecs.join(QLatin1Char('/'));
    return parts.join(QStringLiteral(" · "));
}

}  // namespace

MediaPanel::MediaPanel(ProjectSession* session, QWidget* parent)
    : QListWidget(parent), session_(session) {
    setObjectName(QStringLiteral("Trackdesk.MediaPanel"));
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(true);
    connect(session_, &ProjectSession::edited, this, &MediaPanel::refresh);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &MediaPanel::showMenu);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* row) {
        if (offline(this->row(row))) relink(this->row(row));
    });
    // The default chooser, opening in the folder where the missing file was; setFileChooser()
    // replaces it.
    chooseFile_ = [this](const QString& missing) {
        return QFileDialog::getOpenFileName(
            this, translated("Relink %1", "media_relink_title").arg(QFileInfo(missing).fileName()),
            QFileInfo(missing).absolutePath());
    };
}

MediaPanel::~MediaPanel() {
    // Ends the reading after the file in hand; the join is required, since destroying a joinable
    // std::thread terminates the program.
    if (stop_) *stop_ = true;
    if (reader_.joinable()) reader_.join();
}

QStringList MediaPanel::files() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out << item(i)->data(kFileRole).toString();
    return out;
}

void MediaPanel::refresh() {
    QStringList wanted;
    QStringList urls;
    for (const auto& track : session_->project().tracks)
        for (const orxt::Item& it : track->items)
            if (const auto* clip = std::get_if<orxt::Clip>(&it))
                if (!clip->mediaUrl.isEmpty()) {
                    const QString file = session_->mediaFile(*clip);
                    if (!wanted.contains(file)) {
                        wanted << file;
                        urls << clip->mediaUrl;
                    }
                }
    // An edit that leaves the files as they were keeps the rows, with their texts and icons, and
    // starts no new reading.
    if (wanted == files()) return;
    clear();
    for (int i = 0; i < wanted.size(); ++i) {
        const QString& file = wanted[i];
        auto* row = new QListWidgetItem(QFileInfo(file).fileName(), this);
        row->setData(kFileRole, file);
        row->setData(kUrlRole, urls[i]);
        row->setToolTip(file);
    }
    showThumbnails();
    // The facts on a thread: the previous reading stops first.
    if (stop_) *stop_ = true;
    // The wait lasts at most as long as the one file being read, and assigning to a joinable
    // std::thread would terminate the program.
    if (reader_.joinable()) reader_.join();
    stop_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<MediaPanel> self(this);
    // The thread works on copies: the file list and its own hold on the flag, so replacing stop_
    // later does not disturb it.
    reader_ = std::thread([self, wanted, stop = stop_] {
        for (const QString& file : wanted) {
            if (*stop) return;
            const QString text = factsOf(file);
            // Posted to the application object, because the panel may be gone by then; `self` is
            // tested on the GUI thread, where the panel is destroyed.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, file, text] {
                    if (self) self->describe(file, text);
                },
                Qt::QueuedConnection);
        }
    });
}

void MediaPanel::describe(const QString& file, const QString& text) {
    // Rows are found by path, not by number, since a text posted by an earlier reading may arrive
    // after the list was rebuilt; with no match it is dropped.
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kFileRole).toString() == file) {
            item(i)->setText(text);
            if (!QFileInfo::exists(file)) item(i)->setForeground(QColor(255, 107, 107));
        }
}

void MediaPanel::setThumbnails(TimelineMedia* media) {
    thumbnails_ = media;
    setIconSize(QSize(TimelineMedia::kThumbnailWidth, TimelineMedia::kThumbnailHeight));
    connect(media, &TimelineMedia::changed, this, &MediaPanel::showThumbnails);
    showThumbnails();
}

void MediaPanel::showThumbnails() {
    if (!thumbnails_) return;
    for (int i = 0; i < count(); ++i) {
        // Runs again at each change of the cache, so rows that already have their picture are
        // passed over.
        if (!item(i)->icon().isNull()) continue;
        // The first frame; asked of the cache's thread until it arrives.
        const QImage picture = thumbnails_->thumbnail(item(i)->data(kFileRole).toString(), 0);
        if (!picture.isNull()) item(i)->setIcon(QIcon(QPixmap::fromImage(picture)));
    }
}

// Looks at the disk on each call; a row that does not exist is not offline.
bool MediaPanel::offline(int row) const {
    return item(row) && !QFileInfo::exists(item(row)->data(kFileRole).toString());
}

void MediaPanel::showMenu(const QPoint& at) {
    const int row = indexAt(at).row();
    if (row < 0) return;
    QMenu menu(this);
    QAction* relinkAction = menu.addAction(translated("Relink…", "media_relink"));
    relinkAction->setEnabled(offline(row));
    if (menu.exec(viewport()->mapToGlobal(at)) == relinkAction) relink(row);
}

void MediaPanel::relink(int row) {
    if (!item(row)) return;
    // Copied out first: the edit can lead to refresh(), which deletes the rows.
    const QString oldUrl = item(row)->data(kUrlRole).toString();
    const QString chosen =
        chooseFile_ ? chooseFile_(item(row)->data(kFileRole).toString()) : QString();
    if (chosen.isEmpty()) return;
    // The chosen file is probed before the project is touched; if that fails, its status becomes
    // the message and no edit is made.
    const auto media = probeMedia(chosen);
    orxt::Status status = media ? session_->edit([&](orxt::Editor& editor) {
        return editor.relink(oldUrl, media.value());
    })
                                : media.status();
    if (!status) emit statusMessage(status.message());
}

QStringList MediaPanel::mimeTypes() const {
    return {QString::fromLatin1(kMediaMime), QStringLiteral("text/uri-list")};
}

QMimeData* MediaPanel::mimeData(const QList<QListWidgetItem*> items) const {
    auto* mime = new QMimeData;
    QStringList paths;
    QList<QUrl> urls;
    for (const QListWidgetItem* row : items) {
        paths << row->data(kFileRole).toString();
        urls << QUrl::fromLocalFile(paths.back());
    }
    // One path to a line, in UTF-8, beside the same files as URLs; the formats must match
    // mimeTypes().
    mime->setData(QString::fromLatin1(kMediaMime), paths.join(QLatin1Char('\n')).toUtf8());
    mime->setUrls(urls);
    return mime;
}

}  // namespace trackdesk
