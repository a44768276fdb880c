/*
 * Supplies thumbnails, sound outlines and cut frames without making the caller wait. A request
 * answers from its cache or returns nothing and posts a background job; the job hands its result
 * back by a queued call to this object's thread, which stores it and emits changed so the caller
 * can ask again. The caches have no lock, so requests must come from that same thread. waiting_
 * keeps a running job from being posted twice. Sound and cut jobs share one queue, apart from the
 * thumbnails.
 */
#include "timeline_media.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "background_jobs.h"
#include "encode/cut_points.h"
#include "reelview/movie_info.h"

namespace trackdesk {
namespace {

// A full cache starts again rather than growing without end (an hour's
// project of 500 clips holds 1000 thumbnails of about 14 KB).
constexpr int kMaxThumbnails = 4000;

}  // namespace

TimelineMedia::TimelineMedia(QObject* parent)
    : QObject(parent),
      pictures_(std::make_unique<BackgroundJobs>()),
      sounds_(std::make_unique<BackgroundJobs>()) {}

// The jobs capture this object and post to it, so they have to end while it still exists.
// Deliveries still queued then are discarded by QObject's destructor.
TimelineMedia::~TimelineMedia() {
    // Stop both threads before the caches they deliver into go.
    pictures_.reset();
    sounds_.reset();
}

// The key joins path and time, so each moment of a file is cached separately. Whatever image the
// job gets is stored, even a null one, so a picture that cannot be read is not tried again at each
// paint.
QImage TimelineMedia::thumbnail(const QString& path, int ms) {
    const QString key = path + QLatin1Char('@') + QString::number(ms);
    if (auto found = thumbnails_.constFind(key); found != thumbnails_.constEnd()) return *found;
    if (waiting_.contains(key) || offline(path)) return QImage();
    waiting_.insert(key);
    pictures_->post([this, key, path, ms](const std::atomic<bool>& stopping) {
        if (stopping) return;
        QImage image = orxa::getMovieImage(path, ms, kThumbnailWidth, kThumbnailHeight);
        QMetaObject::invokeMethod(
            this,
            [this, key, image] {
                // Emptied before the insert, so the new image survives; the dropped ones are made
                // again when next asked for.
                if (thumbnails_.size() >= kMaxThumbnails) thumbnails_.clear();
                thumbnails_.insert(key, image);
                ++thumbnailsMade_;
                arrived(key);
            },
            Qt::QueuedConnection);
    });
    return QImage();
}

// An empty outline is cached too and answered as null, which stops repeated attempts. The length
// is not part of the key: the first request for a path settles the number of columns.
const Waveform* TimelineMedia::waveform(const QString& path, double seconds) {
    const QString key = QStringLiteral("sound:") + path;
    if (auto found = waveforms_.constFind(key); found != waveforms_.constEnd())
        return found->get()->empty() ? nullptr : found->get();
    if (waiting_.contains(key) || offline(path)) return nullptr;
    waiting_.insert(key);
    const int columns =
        std::clamp(static_cast<int>(std::ceil(seconds * kWaveformColumnsPerSecond)), 16, 400000);
    sounds_->post([this, key, path, columns](const std::atomic<bool>& stopping) {
        auto outline = std::make_shared<const Waveform>(computeWaveform(path, columns, stopping));
        // The computation may have been cut short by the stop, so its result is not delivered.
        if (stopping) return;
        QMetaObject::invokeMethod(
            this,
            [this, key, outline] {
                waveforms_.insert(key, outline);
                arrived(key);
            },
            Qt::QueuedConnection);
    });
    return nullptr;
}

const TimelineMedia::CutFrames* TimelineMedia::cutFrames(const QString& path) {
    const QString key = QStringLiteral("cuts:") + path;
    if (auto found = cuts_.constFind(key); found != cuts_.constEnd())
        return found->get()->frames.empty() ? nullptr : found->get();
    if (waiting_.contains(key) || offline(path)) return nullptr;
    waiting_.insert(key);
    sounds_->post([this, key, path](const std::atomic<bool>& stopping) {
        if (stopping) return;
        orxa::encode::CutPoints points;
        auto cuts = std::make_shared<CutFrames>();
        // On failure, or without a usable rate, the frames stay empty; that is cached and answered
        // as null from then on.
        if (orxa::encode::findCutPoints(path.toStdString(), &points).ok() && points.rateNum > 0 &&
            points.rateDen > 0) {
            cuts->frames = std::move(points.frames);
            cuts->rate = orxt::Rate{points.rateNum, points.rateDen};
        }
        QMetaObject::invokeMethod(
            this,
            [this, key, cuts] {
                cuts_.insert(key, cuts);
                arrived(key);
            },
            Qt::QueuedConnection);
    });
    return nullptr;
}

// The disk is asked once per path and the answer remembered, so painting does not query it each
// time. A file that appears or vanishes later is not noticed here.
bool TimelineMedia::offline(const QString& path) {
    auto found = present_.constFind(path);
    if (found == present_.constEnd()) found = present_.insert(path, QFileInfo(path).isFile());
    return !*found;
}

// Called after the result is in its cache, so whoever reacts to changed by asking again finds it
// there.
void TimelineMedia::arrived(const QString& key) {
    waiting_.remove(key);
    emit changed();
}

}  // namespace trackdesk
