#pragma once
// The loudness outline of a movie's first audio stream, for showing a file
// that has no pictures. Decodes the whole stream: call it off the GUI thread.

#include <QMetaType>
#include <QString>
#include <QVector>
#include <atomic>

namespace trackdesk {

struct Waveform {
    // Per column, the lowest and highest sample (-1 … 1) of its span of time.
    QVector<float> low;
    QVector<float> high;
    bool empty() const { return high.isEmpty(); }
};

// `columns` equal spans over the stream; empty without audio, on a decoding
// failure, or when `cancelled` becomes true.
Waveform computeWaveform(const QString& path, int columns, const std::atomic<bool>& cancelled);

}  // namespace trackdesk

Q_DECLARE_METATYPE(trackdesk::Waveform)
