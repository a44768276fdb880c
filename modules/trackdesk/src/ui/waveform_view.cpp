/*
 * Draws one vertical line per pixel from the lowest to the highest value that falls on it, scaled
 * to the loudest peak, with the cursor on top. Without waveform data it shows a waiting text
 * instead. A click only emits seekRequested; the cursor moves when setPosition is called.
 */
#include "waveform_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "texts.h"

namespace trackdesk {

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Trackdesk.Waveform"));
    setMinimumHeight(80);
    // Qt no longer clears the background before painting, so paintEvent must cover the whole
    // widget, which its fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WaveformView::setWaveform(const Waveform& waveform) {
    waveform_ = waveform;
    update();
}

void WaveformView::clear() {
    waveform_ = Waveform();
    positionMs_ = durationMs_ = 0;
    update();
}

void WaveformView::setPosition(int ms, int durationMs) {
    if (ms == positionMs_ && durationMs == durationMs_) return;
    positionMs_ = ms;
    durationMs_ = durationMs;
    update();
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x10, 0x14));
    const int w = width();
    const int mid = height() / 2;
    if (waveform_.empty() || w <= 0) {
        p.setPen(QColor(0x90, 0x90, 0x98));
        p.drawText(rect(), Qt::AlignCenter, translated("Reading the sound…", "waveform_pending"));
        return;
    }
    // Quiet recordings fill the height too: the loudest peak reaches the edge.
    float peak = 0.05f;
    // The starting peak of 0.05 keeps silence from dividing by zero and near silence from being
    // stretched to full height.
    for (int c = 0; c < waveform_.high.size(); ++c)
        peak = std::max({peak, waveform_.high[c], -waveform_.low[c]});
    const double half = height() * 0.45 / peak;
    // The product needs 64 bits: one hour in ms times 1000 pixels is 3600000000.
    const int cursor =
        durationMs_ > 0 ? static_cast<int>(int64_t(positionMs_) * w / durationMs_) : 0;
    const int columns = waveform_.high.size();
    const QColor played(0x4f, 0xc3, 0xf7);
    const QColor ahead(0x2b, 0x6c, 0x8a);
    for (int x = 0; x < w; ++x) {
        // Every source column that falls on this pixel counts.
        const int first = static_cast<int>(int64_t(x) * columns / w);
        // With 1000 columns on 400 pixels, x = 1 covers columns 2 to 4. With fewer columns than
        // pixels the range could be empty, so at least one column is taken and neighbouring pixels
        // repeat it.
        const int last = std::max(first + 1, static_cast<int>(int64_t(x + 1) * columns / w));
        float low = 0.f;
        float high = 0.f;
        for (int c = first; c < last && c < columns; ++c) {
            low = std::min(low, waveform_.low[c]);
            high = std::max(high, waveform_.high[c]);
        }
        p.setPen(x < cursor ? played : ahead);
        p.drawLine(x, mid - static_cast<int>(high * half), x, mid - static_cast<int>(low * half));
    }
    p.setPen(QColor(0xff, 0xff, 0xff));
    p.drawLine(cursor, 0, cursor, height());
}

void WaveformView::mousePressEvent(QMouseEvent* event) {
    // A duration of 0, as after clear, leaves no time to seek to.
    if (event->button() != Qt::LeftButton || durationMs_ <= 0 || width() <= 0) return;
    emit seekRequested(
        static_cast<int>(int64_t(std::clamp(event->x(), 0, width())) * durationMs_ / width()));
}

}  // namespace trackdesk
