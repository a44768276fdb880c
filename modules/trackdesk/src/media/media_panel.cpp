#include "media_panel.h"

#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "project_session.h"
#include "reelview/movie_info.h"
#include "texts.h"

namespace trackdesk {
namespace {

constexpr char kMediaMime[] = "application/x-orx-media";
constexpr int kFileRole = Qt::UserRole;

QString lengthText(int ms) {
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
}

MediaPanel::~MediaPanel() {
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
    for (const auto& track : session_->project().tracks)
        for (const orxt::Item& it : track->items)
            if (const auto* clip = std::get_if<orxt::Clip>(&it))
                if (!clip->mediaUrl.isEmpty()) {
                    const QString file = session_->mediaFile(*clip);
                    if (!wanted.contains(file)) wanted << file;
                }
    if (wanted == files()) return;
    clear();
    for (const QString& file : wanted) {
        auto* row = new QListWidgetItem(QFileInfo(file).fileName(), this);
        row->setData(kFileRole, file);
        row->setToolTip(file);
    }
    // The facts on a thread: the previous reading stops first.
    if (stop_) *stop_ = true;
    if (reader_.joinable()) reader_.join();
    stop_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<MediaPanel> self(this);
    reader_ = std::thread([self, wanted, stop = stop_] {
        for (const QString& file : wanted) {
            if (*stop) return;
            const QString text = factsOf(file);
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
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(kFileRole).toString() == file) {
            item(i)->setText(text);
            if (!QFileInfo::exists(file)) item(i)->setForeground(QColor(255, 107, 107));
        }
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
    mime->setData(QString::fromLatin1(kMediaMime), paths.join(QLatin1Char('\n')).toUtf8());
    mime->setUrls(urls);
    return mime;
}

}  // namespace trackdesk
