#pragma once
// What the timeline shows of the files its clips play: a thumbnail at a time
// of a file, the outline of a file's sound, whether a file is there at all.
// And where a file can be cut without encoding again (the first frame of
// each group of pictures). Asked for on the paint path, so nothing here decodes there: what is not
// in the cache yet is asked of a background thread and null comes back; when it arrives, changed()
// says to paint again. Each file's outline is computed once, each thumbnail once per time. Lives on
// the GUI thread.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "orxt/rational.h"
#include "waveform.h"

namespace trackdesk {

class BackgroundJobs;

class TimelineMedia : public QObject {
    Q_OBJECT
public:
    static constexpr int kThumbnailHeight = 44;
    static constexpr int kThumbnailWidth = 80;
    // Columns of the sound outline per second of the file.
    static constexpr int kWaveformColumnsPerSecond = 50;

    explicit TimelineMedia(QObject* parent = nullptr);
    ~TimelineMedia() override;

    // The picture of `path` at `ms`, or null until it has been made (or
    // when the file has none there).
    QImage thumbnail(const QString& path, int ms);
    // The outline of the file's sound over `seconds` of it, or null until
    // computed (or when it has no sound).
    const Waveform* waveform(const QString& path, double seconds);
    // The frames of the file a lossless cut may start or end on, in its own
    // frames at `rate` (null until read, or when it cannot be cut so).
    struct CutFrames {
        std::vector<int64_t> frames;
        orxt::Rate rate;
    };
    const CutFrames* cutFrames(const QString& path);
    // The file is not where the clip says (checked once per file until
    // recheckFiles()).
    bool offline(const QString& path);
    void recheckFiles() { present_.clear(); }

    // Thumbnails and outlines made so far, and those not yet.
    int thumbnailsMade() const { return thumbnailsMade_; }
    int waiting() const { return waiting_.size(); }

signals:
    void changed();

private:
    void arrived(const QString& key);

    QHash<QString, QImage> thumbnails_;
    QHash<QString, std::shared_ptr<const Waveform>> waveforms_;
    QHash<QString, std::shared_ptr<const CutFrames>> cuts_;  // empty frames: none
    QHash<QString, bool> present_;
    QSet<QString> waiting_;  // asked for, not arrived
    int thumbnailsMade_ = 0;
    // Last: their threads stop before the caches go.
    std::unique_ptr<BackgroundJobs> pictures_;
    std::unique_ptr<BackgroundJobs> sounds_;
};

}  // namespace trackdesk
