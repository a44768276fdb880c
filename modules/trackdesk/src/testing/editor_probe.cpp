/*
 * Records what a running editor announces and reports its state as text. Signals from the editor
 * feed three records: a bounded log of placed pictures, the frames painted during a playback, and
 * a meter of GUI stalls. The start of a playback empties the frame records, so they describe the
 * current or last one. The state itself is not stored: each call reads it afresh from the editor's
 * transport, engine and widgets.
 */
#include "editor_probe.h"

#include <QLabel>
#include <QToolButton>

#include "editor_widget.h"
#include "full_screen_controls.h"
#include "input_driver.h"
#include "playback_engine.h"
#include "preview_proxies.h"
#include "preview_view.h"
#include "reelview/player_item2.h"
#include "reverse_shuttle.h"
#include "thumbnail_strip.h"
#include "time_display.h"
#include "time_format.h"
#include "timeline_slider.h"
#include "transport.h"
#include "volume_control.h"
#include "waveform_view.h"

namespace trackdesk {
namespace {
// The most entries the picture log holds; beyond it the oldest is dropped.
constexpr int kPictureLogSize = 512;
}  // namespace

// Made a child of the editor, so the plain pointer to it stays good for the probe's life.
EditorProbe::EditorProbe(EditorWidget* editor) : QObject(editor), editor_(editor) {
    connect(editor, &EditorWidget::picturePlaced, this, &EditorProbe::onPicturePlaced);
    connect(editor, &EditorWidget::playbackStarted, this, &EditorProbe::onPlaybackStarted);
    connect(editor, &EditorWidget::framePainted, this, &EditorProbe::onFramePainted);
    // Only the start of making resets the meter. Later states leave it alone, so the longest stall
    // can still be read once the proxy is finished.
    connect(editor->proxies_, &PreviewProxies::stateChanged, this, [this](ProxySupply::State s) {
        if (s == ProxySupply::State::Making) stalls_.reset();
    });
}

// The proxy flag outranks the exact one. A proxy picture of 1200 ms, asked for at 1210 and placed
// after 35 ms, is logged as "1200:2:1210:35".
void EditorProbe::onPicturePlaced(int frameMs, bool exact, bool proxy, int requestedMs,
                                  int latencyMs) {
    pictureLog_ << QStringLiteral("%1:%2:%3:%4")
                       .arg(frameMs)
                       .arg(proxy   ? 2
                            : exact ? 1
                                    : 0)
                       .arg(requestedMs)
                       .arg(latencyMs);
    // Each call adds one entry, so removing one is enough to keep the limit.
    if (pictureLog_.size() > kPictureLogSize) pictureLog_.removeFirst();
}

// The copy is taken before clearing, so the caller gets the entries that are being dropped.
QStringList EditorProbe::pictureLog(bool clear) {
    const QStringList log = pictureLog_;
    if (clear) pictureLog_.clear();
    return log;
}

// The last index goes back to -1, not 0, so that a first frame with index 0 is counted.
void EditorProbe::onPlaybackStarted() {
    presented_ = 0;
    lastPresentedIndex_ = -1;
    shownFrames_.clear();
}

// Every paint goes into shownFrames_, but presented_ grows only when the frame index changes, so
// repaints of one frame count once. The indexes 4, 4, 5, -1, 5 give 2: a negative index is passed
// over and does not disturb the last one kept.
void EditorProbe::onFramePainted(int frameInPlace, int lastFrameIndex) {
    shownFrames_.painted(frameInPlace, ShownFrames::Steady::now());
    if (lastFrameIndex >= 0 && lastFrameIndex != lastPresentedIndex_) {
        lastPresentedIndex_ = lastFrameIndex;
        ++presented_;
    }
}

// The engine and the reverse shuttle may be absent while nothing plays; their entries then fall
// back to zeros, so the set of keys stays the same.
QStringList EditorProbe::state() const {
    const EditorWidget& e = *editor_;
    const Transport& t = *e.transport_;
    PlaybackEngine* engine = t.engine();
    const ReverseShuttle* reverse = t.reverse();
    const bool isPlaying = t.playing();
    const SyncStats sync = engine ? engine->syncStats() : SyncStats();
    // During playback the engine knows the position and the frame shown; otherwise the transport
    // does. The engine is used unchecked here, so playing() has to imply that there is one.
    const int position = isPlaying ? engine->positionMs() : t.positionMs();
    const int shown = isPlaying ? engine->shownFrameMs() : t.shownMs();
    const bool silent = engine && engine->silent();
    auto kv = [](const char* key, const QString& value) {
        return QLatin1String(key) + '=' + value;
    };
    auto num = [](long long v) { return QString::number(v); };
    // "x,y,width,height" in the window.
    auto place = [&e](const QWidget* w) {
        // mapTo() needs the window to be an ancestor of the widget, which holds for the parts of
        // the editor passed in below. A widget 640 x 360 in size at (10, 40) gives
        // "10,40,640,360".
        const QPoint at = w->mapTo(e.window(), QPoint(0, 0));
        return QStringLiteral("%1,%2,%3,%4")
            .arg(at.x())
            .arg(at.y())
            .arg(w->width())
            .arg(w->height());
    };
    // With audio only, the waveform counts as the picture, so "picturePlace" gives its place
    // instead of the view's.
    const QWidget* picture = e.audioOnly_ ? static_cast<QWidget*>(e.waveform_) : e.view_;
    const ProxySupply& proxy = e.proxies_->supply();
    const orxa::proxy::Progress made = proxy.progress();
    // Without an item the size is Qt's invalid one, so the text reads "pictureSize=-1x-1", not
    // "0x0".
    const QSize pictureSize = t.item() ? t.item()->currentImageSize(false) : QSize();
    // Flags are written as 1 or 0. No key holds a "=", but values such as paths and tips can, so a
    // reader has to split at the first one. A hidden message is given as empty, even if its label
    // still has old text.
    return {
        kv("loaded", num(t.item() ? 1 : 0)),
        kv("playing", num(isPlaying ? 1 : 0)),
        kv("shuttle", num(t.shuttleSpeed())),
        kv("reverseRate", QString::number(reverse ? reverse->rate() : 0.0, 'f', 1)),
        kv("silent", num(silent ? 1 : 0)),
        kv("position", num(position)),
        kv("shown", num(shown)),
        kv("picture", num(t.pictureMs())),
        kv("sweeping", num(sweeping() ? 1 : 0)),
        kv("holding", num(holding() ? 1 : 0)),
        kv("pictureExact", num(t.pictureExact() ? 1 : 0)),
        kv("pictureProxy", num(t.pictureProxy() ? 1 : 0)),
        kv("pictureSize",
           QStringLiteral("%1x%2").arg(pictureSize.width()).arg(pictureSize.height())),
        kv("proxy", QLatin1String(ProxySupply::stateName(proxy.state()))),
        kv("proxyActive", num(t.proxyActive() ? 1 : 0)),
        kv("proxyDone", num(made.done)),
        kv("proxyTotal", num(made.total)),
        kv("proxyFile", proxy.proxyPath()),
        kv("proxyStatus", e.proxies_->statusText()),
        kv("guiStallMs", num(stalls_.longestMs())),
        kv("duration", num(e.info_.durationMs)),
        kv("width", num(e.info_.width)),
        kv("height", num(e.info_.height)),
        kv("fps", QString::number(e.info_.fps, 'f', 3)),
        kv("interval", num(engine ? engine->grid().intervalMs() : 0)),
        kv("delivered", num(engine ? engine->framesDelivered() : 0)),
        kv("presented", num(presented_)),
        kv("paintUs", num(e.view_->averagePaintUs())),
        kv("syncFrames", num(sync.frames)),
        kv("syncMean", num(sync.meanLagMs)),
        kv("syncP90", num(sync.p90LagMs)),
        kv("syncMax", num(sync.maxLagMs)),
        kv("thumbnails", num(e.thumbnails_->ready())),
        kv("volume", num(e.volume_->percent())),
        kv("muted", num(e.volume_->muted() ? 1 : 0)),
        kv("loop", num(t.loop() ? 1 : 0)),
        kv("pictureShown", num(e.pictureShown_ ? 1 : 0)),
        kv("audioOnly", num(e.audioOnly_ ? 1 : 0)),
        kv("waveform", num(e.waveform_->columns())),
        kv("stepEnabled", num(e.nextButton_->isEnabled() ? 1 : 0)),
        kv("slider", QStringLiteral("%1/%2").arg(e.timeline_->value()).arg(e.timeline_->maximum())),
        kv("time", e.timeDisplay_->text()),
        kv("timeMode", QLatin1String(timeModeName(e.timeDisplay_->mode()))),
        kv("info", e.infoLabel_->text()),
        kv("timePlace", place(e.timeDisplay_)),
        kv("timelinePlace", place(e.timeline_)),
        kv("timelineTip", e.timeline_->tip()),
        kv("thumbnailTimes", e.thumbnails_->times().join(',')),
        kv("fullScreen", num(e.fullScreen_->fullScreen() ? 1 : 0)),
        kv("controls", num(e.controls_->isVisible() ? 1 : 0)),
        kv("pointerHidden", num(e.fullScreen_->pointerHidden() ? 1 : 0)),
        kv("editorPlace", place(&e)),
        kv("picturePlace", place(picture)),
        kv("error", e.error_),
        kv("message", e.message_->isHidden() ? QString() : e.message_->text())};
}

}  // namespace trackdesk
