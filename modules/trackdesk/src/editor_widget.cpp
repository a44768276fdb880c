#include "editor_widget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "info_line.h"
#include "movie_scanner.h"
#include "open_failure.h"
#include "playback_engine.h"
#include "preview_view.h"
#include "reelview/player_item2.h"
#include "silent_playback_warning.h"
#include "texts.h"
#include "thumbnail_strip.h"
#include "waveform_view.h"

namespace trackdesk {
namespace {

constexpr int kThumbnails = 10;
// Pictures a little larger than the strip shows them: icons scale down, never up.
const QSize kThumbnailSize(192, 108);
constexpr int kTickMs = 40;
constexpr int kUnityVolume = 128;

QString clockText(int ms) {
    ms = std::max(0, ms);
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QToolButton* transportButton(QStyle::StandardPixmap icon, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    b->setEnabled(false);
    return b;
}

}  // namespace

EditorWidget::EditorWidget(QStatusBar* statusBar, QWidget* parent)
    : QWidget(parent), statusBar_(statusBar), scanner_(new MovieScanner(this)), tick_(new QTimer(this)) {
    setObjectName(QStringLiteral("Trackdesk.Editor"));
    buildUi();
    connect(scanner_, &MovieScanner::infoReady, this, &EditorWidget::onInfo);
    connect(scanner_, &MovieScanner::thumbnailReady, this, &EditorWidget::onThumbnail);
    connect(scanner_, &MovieScanner::waveformReady, this, &EditorWidget::onWaveform);
    connect(thumbnails_, &ThumbnailStrip::seekRequested, this, &EditorWidget::seek);
    connect(waveform_, &WaveformView::seekRequested, this, &EditorWidget::seek);
    tick_->setInterval(kTickMs);
    connect(tick_, &QTimer::timeout, this, [this] {
        if (engine_ && engine_->running()) setPosition(engine_->positionMs());
    });
    view_->setOnPainted([this] { onPainted(); });
    view_->viewport()->installEventFilter(this);
    waveform_->installEventFilter(this);

    // whatsThis: what Help > Keyboard shortcuts says the key does.
    auto shortcut = [this](int key, const QString& what, auto slot) {
        auto* s = new QShortcut(QKeySequence(key), this);
        s->setContext(Qt::WindowShortcut);
        s->setWhatsThis(what);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(Qt::Key_Space, translated("Play or pause", "key_play"), [this] { togglePlay(); });
    shortcut(Qt::Key_Left, translated("Previous frame", "key_prev"), [this] { step(-1); });
    shortcut(Qt::Key_Right, translated("Next frame", "key_next"), [this] { step(1); });
}

EditorWidget::~EditorWidget() { closeMovie(); }

void EditorWidget::buildUi() {
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("Trackdesk.Message"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(QStringLiteral("QLabel { color: #ff6b6b; font-weight: bold; padding: 6px; }"));
    message_->hide();

    view_ = new PreviewView(this);
    // Files dropped on the picture go to the window, which opens them.
    view_->setAcceptDrops(false);
    view_->viewport()->setAcceptDrops(false);
    waveform_ = new WaveformView(this);
    waveform_->hide();

    playButton_ = transportButton(QStyle::SP_MediaPlay, translated("Play/Pause (Space)", "tip_play"), this);
    previousButton_ =
        transportButton(QStyle::SP_MediaSeekBackward, translated("Previous frame (Left)", "tip_prev"), this);
    nextButton_ = transportButton(QStyle::SP_MediaSeekForward, translated("Next frame (Right)", "tip_next"), this);
    connect(playButton_, &QToolButton::clicked, this, &EditorWidget::togglePlay);
    connect(previousButton_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(nextButton_, &QToolButton::clicked, this, [this] { step(1); });

    positionSlider_ = new QSlider(Qt::Horizontal, this);
    positionSlider_->setEnabled(false);
    positionSlider_->setFocusPolicy(Qt::NoFocus);
    connect(positionSlider_, &QSlider::valueChanged, this, &EditorWidget::onSliderMoved);

    timeLabel_ = new QLabel(clockText(0) + QStringLiteral(" / ") + clockText(0), this);
    timeLabel_->setFont(QFont(QStringLiteral("monospace")));

    volumeSlider_ = new QSlider(Qt::Horizontal, this);
    volumeSlider_->setRange(0, kUnityVolume);
    volumeSlider_->setValue(kUnityVolume);
    volumeSlider_->setFixedWidth(100);
    volumeSlider_->setFocusPolicy(Qt::NoFocus);
    volumeSlider_->setToolTip(translated("Volume", "tip_volume"));
    connect(volumeSlider_, &QSlider::valueChanged, this, [this](int v) {
        if (item_) item_->set_volume(v);
    });
    auto* volumeIcon = new QLabel(this);
    volumeIcon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));

    auto* transport = new QHBoxLayout;
    transport->addWidget(previousButton_);
    transport->addWidget(playButton_);
    transport->addWidget(nextButton_);
    transport->addWidget(positionSlider_, 1);
    transport->addWidget(timeLabel_);
    transport->addSpacing(12);
    transport->addWidget(volumeIcon);
    transport->addWidget(volumeSlider_);

    infoLabel_ = new QLabel(translated("No movie open. Use File > Open…", "no_movie"), this);
    thumbnails_ = new ThumbnailStrip(this);
    thumbnails_->reset(0, kThumbnailSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(message_);
    layout->addWidget(view_, 1);
    layout->addWidget(waveform_, 1);
    layout->addLayout(transport);
    layout->addWidget(infoLabel_);
    layout->addWidget(thumbnails_);
}

void EditorWidget::closeMovie() {
    ++session_;
    tick_->stop();
    scanner_->cancel();
    engine_.reset();
    view_->setItem(nullptr);
    item_.reset();
    info_ = orxa::MovieInfo();
    audioOnly_ = false;
    pictureShown_ = false;
    positionMs_ = 0;
    shownMs_ = -1;
}

void EditorWidget::resetDisplay() {
    positionSlider_->setRange(0, 0);
    setPosition(0);
    infoLabel_->setText(translated("No movie open. Use File > Open…", "no_movie"));
    thumbnails_->reset(0, kThumbnailSize);
    waveform_->clear();
    waveform_->hide();
    view_->show();
    view_->viewport()->update();
    updateTransport();
}

void EditorWidget::loadMovie(const QString& path) {
    closeMovie();
    resetDisplay();
    path_ = path;
    error_.clear();
    message_->hide();
    infoLabel_->setText(translated("Opening %1…", "opening").arg(QFileInfo(path).fileName()));
    scan_ = scanner_->scan(path, kThumbnails, kThumbnailSize);
}

void EditorWidget::failOpen(const OpenFailure& failure) {
    logOpenFailure(path_, failure);
    closeMovie();
    resetDisplay();
    showError(openFailureText(path_, failure));
    emit movieChanged(QString());
}

void EditorWidget::onInfo(int scan, const MovieFacts& facts) {
    if (scan != scan_) return;
    if (!facts.readable()) return failOpen(facts.failure);
    auto item = std::make_unique<orxa::PlayerItem2>();
    if (!item->setMovie(path_, false, false)) {
        OpenFailure refused;
        refused.kind = OpenFailure::Damaged;
        refused.cause = QStringLiteral("the movie item refused it (error %1)").arg(item->lastPlayerError());
        return failOpen(refused);
    }
    const int width = facts.info.width;
    const int durationMs = facts.info.durationMs;
    info_ = facts.info;
    audioOnly_ = facts.audioOnly();
    item_ = std::move(item);
    item_->set_volume(volumeSlider_->value());
    view_->setItem(item_.get());
    engine_ = std::make_unique<PlaybackEngine>(item_.get(), durationMs, facts.info.fps);

    infoLabel_->setText(infoLine(facts));
    thumbnails_->reset(width > 0 ? kThumbnails : 0, QSize(width, facts.info.height));
    view_->setVisible(!audioOnly_);
    waveform_->setVisible(audioOnly_);
    positionSlider_->setRange(0, durationMs);
    showStatus(translated("Opened %1", "opened").arg(QFileInfo(path_).fileName()));
    seek(0);
    updateTransport();
    emit movieChanged(path_);
    if (autoPlay_) play();
}

void EditorWidget::onWaveform(int scan, const Waveform& waveform) {
    if (scan == scan_) waveform_->setWaveform(waveform);
}

void EditorWidget::onThumbnail(int scan, int index, int timeMs, const QImage& image) {
    if (scan == scan_) thumbnails_->setThumbnail(index, timeMs, image);
}

void EditorWidget::showError(const QString& text) {
    error_ = text;
    message_->setText(text);
    message_->show();
    showStatus(text);
}

void EditorWidget::showStatus(const QString& text) {
    if (statusBar_) statusBar_->showMessage(text);
}

void EditorWidget::play() {
    if (!engine_ || engine_->running()) return;
    const int frame = engine_->grid().intervalMs();
    const int from = positionMs_ + frame >= info_.durationMs ? 0 : positionMs_;
    const int session = ++session_;
    presented_ = 0;
    lastPresentedIndex_ = -1;
    view_->resetPaintTime();
    engine_->start(from, [this, session] {
        QMetaObject::invokeMethod(this, [this, session] { onPlaybackEnded(session); }, Qt::QueuedConnection);
    });
    if (engine_->silent()) {
        warnSilentPlayback();
        showStatus(translated("No sound device: the preview plays without sound", "no_sound"));
    }
    else
        showStatus(translated("Playing", "playing"));
    tick_->start();
    updateTransport();
}

void EditorWidget::pause() {
    if (!engine_ || !engine_->running()) return;
    ++session_;
    tick_->stop();
    const int at = engine_->stop();
    shownMs_ = engine_->shownFrameMs();
    setPosition(at);
    showStatus(translated("Paused", "paused"));
    updateTransport();
}

void EditorWidget::togglePlay() {
    if (engine_ && engine_->running())
        pause();
    else
        play();
}

bool EditorWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && (watched == view_->viewport() || watched == waveform_)) {
        emit fullScreenRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditorWidget::onPlaybackEnded(int session) {
    if (session != session_ || !engine_) return;
    tick_->stop();
    engine_->stop();
    shownMs_ = engine_->shownFrameMs();
    setPosition(info_.durationMs);
    if (loop_) {
        play();  // from the start: the position is at the end
        return;
    }
    showStatus(translated("End of the movie", "ended"));
    updateTransport();
}

int EditorWidget::frameStartAt(int ms) const {
    return engine_ ? engine_->grid().frameTime(engine_->grid().frameIndex(ms)) : ms;
}

void EditorWidget::seek(int ms) {
    if (!item_) return;
    if (engine_->running()) pause();
    ms = std::clamp(ms, 0, std::max(0, info_.durationMs - 1));
    orxa::FramePts pts;
    pts.noAudio = true;
    pts.timeMs = ms;
    item_->prepareFrame(pts);
    shownMs_ = frameStartAt(ms);
    setPosition(ms);
}

void EditorWidget::step(int frames) {
    if (!engine_ || audioOnly_) return;
    if (engine_->running()) pause();
    const FrameGrid& grid = engine_->grid();
    seek(grid.frameTime(grid.frameIndex(positionMs_) + frames));
}

void EditorWidget::onSliderMoved(int ms) {
    if (!sliderByCode_) seek(ms);
}

void EditorWidget::setPosition(int ms) {
    positionMs_ = ms;
    sliderByCode_ = true;
    positionSlider_->setValue(ms);
    sliderByCode_ = false;
    timeLabel_->setText(clockText(ms) + QStringLiteral(" / ") + clockText(info_.durationMs));
    if (audioOnly_) waveform_->setPosition(ms, info_.durationMs);
}

void EditorWidget::updateTransport() {
    const bool loaded = item_ != nullptr;
    const bool playing = engine_ && engine_->running();
    for (QWidget* w : {static_cast<QWidget*>(playButton_), static_cast<QWidget*>(positionSlider_)})
        w->setEnabled(loaded);
    // Frame steps need pictures.
    previousButton_->setEnabled(loaded && !audioOnly_);
    nextButton_->setEnabled(loaded && !audioOnly_);
    playButton_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    view_->setSmooth(!playing);
}

void EditorWidget::onPainted() {
    if (!pictureShown_ && item_ && !item_->currentImageSize(false).isEmpty()) {
        pictureShown_ = true;
        scanner_->releaseThumbnails();
    }
    if (!engine_ || !engine_->running()) return;
    const int index = engine_->lastFrameIndex();
    if (index >= 0 && index != lastPresentedIndex_) {
        lastPresentedIndex_ = index;
        ++presented_;
    }
}

QStringList EditorWidget::state() const {
    const bool playing = engine_ && engine_->running();
    const SyncStats sync = engine_ ? engine_->syncStats() : SyncStats();
    const int position = playing ? engine_->positionMs() : positionMs_;
    const int shown = playing ? engine_->shownFrameMs() : shownMs_;
    const bool silent = engine_ && engine_->silent();
    auto kv = [](const char* key, const QString& value) { return QLatin1String(key) + '=' + value; };
    auto num = [](long long v) { return QString::number(v); };
    return {kv("loaded", num(item_ ? 1 : 0)),
            kv("playing", num(playing ? 1 : 0)),
            kv("silent", num(silent ? 1 : 0)),
            kv("position", num(position)),
            kv("shown", num(shown)),
            kv("duration", num(info_.durationMs)),
            kv("width", num(info_.width)),
            kv("height", num(info_.height)),
            kv("fps", QString::number(info_.fps, 'f', 3)),
            kv("interval", num(engine_ ? engine_->grid().intervalMs() : 0)),
            kv("latency", num(silent || !engine_ ? 0 : AudioFormat::kDeviceLatencyMs)),
            kv("delivered", num(engine_ ? engine_->framesDelivered() : 0)),
            kv("presented", num(presented_)),
            kv("paintUs", num(view_->averagePaintUs())),
            kv("syncFrames", num(sync.frames)),
            kv("syncMean", num(sync.meanLagMs)),
            kv("syncP90", num(sync.p90LagMs)),
            kv("syncMax", num(sync.maxLagMs)),
            kv("thumbnails", num(thumbnails_->ready())),
            kv("volume", num(volumeSlider_->value())),
            kv("loop", num(loop_ ? 1 : 0)),
            kv("pictureShown", num(pictureShown_ ? 1 : 0)),
            kv("audioOnly", num(audioOnly_ ? 1 : 0)),
            kv("waveform", num(waveform_->columns())),
            kv("stepEnabled", num(nextButton_->isEnabled() ? 1 : 0)),
            kv("slider", QStringLiteral("%1/%2").arg(positionSlider_->value()).arg(positionSlider_->maximum())),
            kv("time", timeLabel_->text()),
            kv("info", infoLabel_->text()),
            kv("error", error_)};
}

bool EditorWidget::grabPreview(const QString& path) const {
    const QRect area = view_->itemRectInViewport();
    if (!item_ || area.isEmpty()) return false;
    return view_->viewport()->grab(area).save(path, "PNG");
}

}  // namespace trackdesk
