/*
 * Turns a recorded PCM file and its block list into first-channel samples that can be searched for
 * sound and dated in nanoseconds. load fills three members that belong together: blocks_ and
 * firstSample_ run in parallel, and firstSample_ points into samples_. onsets yields indices into
 * samples_, which heardNs converts to clock times through the other two. Both need a load that
 * returned true, since a failed one can leave blocks_ partly filled.
 */
#include "device_record.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>

std::vector<int16_t> firstChannelOfRaw(const QString& path, int channels) {
    QFile f(path);
    std::vector<int16_t> first;
    if (!f.open(QIODevice::ReadOnly) || channels <= 0) return first;
    const QByteArray bytes = f.readAll();
    const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
    // Whole frames only: 10 bytes of stereo give 10 / 4 = 2 frames, and the odd tail is dropped.
    const size_t frames = static_cast<size_t>(bytes.size()) / (2 * size_t(channels));
    first.reserve(frames);
    for (size_t i = 0; i < frames; ++i) first.push_back(s[i * size_t(channels)]);
    return first;
}

bool DeviceRecord::load(const QString& pcmPath) {
    blocks_.clear();
    samples_.clear();
    firstSample_.clear();
    QFile list(pcmPath + QStringLiteral(".blocks"));
    QFile pcm(pcmPath);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text) || !pcm.open(QIODevice::ReadOnly))
        return false;
    QTextStream lines(&list);
    int64_t expectedOffset = 0;
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.startsWith(QStringLiteral("# discarded "))) {
            // A reset: what the device held from then on was never heard.
            const int64_t at = line.mid(12).toLongLong();
            for (HeardBlock& b : blocks_) {
                const int64_t frameBytes = 2 * int64_t(b.channels);
                // Rounded down to whole frames: a reset 10 ms into a 48000 Hz stereo block keeps
                // 480 frames, or 1920 bytes. A block due after the reset keeps none.
                const int64_t heard =
                    std::max<int64_t>(0, (at - b.heardNs)) * b.rate / 1000000000LL;
                b.bytes = std::min(b.bytes, heard * frameBytes);
            }
            continue;
        }
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        if (f.size() != 6) return false;
        HeardBlock b{f[0].toLongLong(), f[1].toLongLong(), f[2].toLongLong(),
                     f[3].toInt(),      f[4].toInt(),      f[5].toInt()};
        if (b.offset != expectedOffset || b.bits != 16 || b.channels <= 0 || b.rate <= 0)
            return false;
        // Counts the full listed length before any later reset trims the block, because the file
        // still holds the discarded bytes.
        expectedOffset += b.bytes;
        blocks_.push_back(b);
    }
    const QByteArray bytes = pcm.readAll();
    if (bytes.size() != expectedOffset) return false;
    for (const HeardBlock& b : blocks_) {
        firstSample_.push_back(static_cast<int64_t>(samples_.size()));
        const auto* s = reinterpret_cast<const int16_t*>(bytes.constData() + b.offset);
        const int64_t frames = b.bytes / (2 * b.channels);
        for (int64_t i = 0; i < frames; ++i) samples_.push_back(s[i * b.channels]);
    }
    return true;
}

int64_t DeviceRecord::heardNs(int64_t index) const {
    // The last block that starts at or before the sample.
    const auto after = std::upper_bound(firstSample_.begin(), firstSample_.end(), index);
    // Negative indices and an empty record end here.
    if (after == firstSample_.begin()) return -1;
    const size_t block = static_cast<size_t>(after - firstSample_.begin()) - 1;
    const HeardBlock& b = blocks_[block];
    // Multiplying before dividing keeps the precision: 480 samples into a 48000 Hz block add
    // 10000000 ns.
    return b.heardNs + (index - firstSample_[block]) * 1000000000LL / b.rate;
}

std::vector<int64_t> DeviceRecord::onsets(int threshold, int64_t quietSamples) const {
    std::vector<int64_t> found;
    int64_t quiet = quietSamples;  // the record starts as after silence
    for (size_t i = 0; i < samples_.size(); ++i) {
        if (std::abs(int(samples_[i])) <= threshold) {
            ++quiet;
            continue;
        }
        // With quietSamples 3, loud samples at 0, 3 and 7 among silence give onsets 0 and 7; only
        // two quiet samples precede index 3.
        if (quiet >= quietSamples) found.push_back(static_cast<int64_t>(i));
        quiet = 0;
    }
    return found;
}

std::vector<ShownFrame> parseShownFrames(const QStringList& items) {
    std::vector<ShownFrame> frames;
    for (const QString& item : items) {
        const int colon = item.indexOf(':');
        // Items without a colon, or with nothing before it, are skipped.
        if (colon > 0)
            frames.push_back({item.left(colon).toInt(), item.mid(colon + 1).toLongLong()});
    }
    return frames;
}
