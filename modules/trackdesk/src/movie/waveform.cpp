/*
 * Turns a movie's first audio stream into lowest and highest samples per column. It probes the
 * file, opens a decoder on that stream and pulls mono float samples in time chunks, which a
 * running sample count assigns to columns. A missing stream, a failed chunk or a cancelled run
 * gives an empty result.
 */
#include "waveform.h"

#include <algorithm>
#include <memory>

#include "ff/decoder.h"

namespace trackdesk {
namespace {

// Mono at a low rate: plenty for an outline a few thousand pixels wide, and
// cheap to convert.
constexpr int kRate = 8000;
// Audio asked for in one request, in seconds.
constexpr int kChunkSeconds = 20;

const ff::StreamCtx* firstAudioStream(const ff::MovieCtx* movie) {
    if (!movie || movie->audioCount_ <= 0) return nullptr;
    const int index = movie->audioIndex_[0];
    return index >= 0 && index < movie->streamCount_ ? movie->streams_[index] : nullptr;
}

}  // namespace

Waveform computeWaveform(const QString& path, int columns, const std::atomic<bool>& cancelled) {
    Waveform w;
    const QByteArray utf8 = path.toUtf8();
    const ff::StreamCtx* stream = firstAudioStream(ff::FFDecoder::probe(utf8.constData(), nullptr));
    if (!stream || columns <= 0) return w;
    const int64_t durationMs =
        ff::rescale_q(stream->duration_, stream->timeBase_, ff::Rational{1, 1000});
    if (durationMs <= 0) return w;

    ff::FFDecoder decoder;
    if (!decoder.open(stream)) return w;
    // At least 1 ms of duration makes at least 8 samples, so the division by this total is never
    // by zero.
    const int64_t totalSamples = durationMs * kRate / 1000;
    w.low.fill(0.f, columns);
    w.high.fill(0.f, columns);
    int64_t sample = 0;
    for (int64_t startMs = 0; startMs < durationMs && !cancelled; startMs += kChunkSeconds * 1000) {
        ff::RequireAudioFrame req;
        req.start_ = ff::Rational{startMs, 1000};
        req.end_ = ff::Rational{std::min(durationMs, startMs + kChunkSeconds * 1000), 1000};
        req.format_ = ff::SampleFormat_Float;
        req.sampleRate_ = kRate;
        req.channels_ = 1;
        const std::shared_ptr<ff::AFrameCtx> frame = decoder.getAudioFrame(req);
        if (!frame || frame->format_ != ff::SampleFormat_Float) return Waveform();
        const auto* samples = reinterpret_cast<const float*>(frame->data_);
        for (int i = 0; i < frame->samples_; ++i, ++sample) {
            // The count runs on across chunks: for 90 s and 2048 columns, sample 360000 of 720000
            // lands in column 1024. The cap takes in samples delivered beyond the stated duration.
            const int column =
                static_cast<int>(std::min<int64_t>(columns - 1, sample * columns / totalSamples));
            w.low[column] = std::min(w.low[column], samples[i]);
            w.high[column] = std::max(w.high[column], samples[i]);
        }
    }
    if (cancelled) return Waveform();
    return w;
}

}  // namespace trackdesk
