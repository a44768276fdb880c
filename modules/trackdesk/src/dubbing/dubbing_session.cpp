/*
 * Drives one take through three states, Idle, CountingIn and Recording, with timers on the event
 * loop instead of blocking. start() checks the setup and counts in, beginPlaying() starts the
 * clock, startWhenHeard() opens the recorder, and stop() hands the finished take to placeTake(),
 * which edits the project. setup_, file_ and placed_ carry the take's data between these steps, so
 * a new start() is refused until the state is Idle again. Two recorders share the input: level_
 * feeds the meter and gives way to recorder_ while a take runs.
 */
#include "dubbing_session.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTimer>

#include "mh/interface.h"
#include "project_session.h"
#include "take_clock.h"
#include "take_folder.h"
#include "texts.h"

MH_DECLARE_SLOT();

namespace trackdesk {

DubbingSession::DubbingSession(ProjectSession* session, TakeClock* clock, QObject* parent)
    : QObject(parent),
      session_(session),
      clock_(clock),
      countIn_(new QTimer(this)),
      watcher_(new QTimer(this)),
      heard_(new QTimer(this)) {
    // A clock passed in is not owned and must outlive this object; ownClock_ only holds the
    // fallback.
    if (!clock_) {
        ownClock_ = std::make_unique<PlayheadClock>(session);
        clock_ = ownClock_.get();
    }
    countIn_->setInterval(1000);
    connect(countIn_, &QTimer::timeout, this, &DubbingSession::tick);
    watcher_->setInterval(50);
    connect(watcher_, &QTimer::timeout, this, &DubbingSession::watch);
    heard_->setInterval(2);
    connect(heard_, &QTimer::timeout, this, &DubbingSession::startWhenHeard);
}

DubbingSession::~DubbingSession() {
    // A running take is still placed on destruction, so the project session and the clock must be
    // alive at this point.
    if (state_ == State::Recording) stop();
}

orxt::Status DubbingSession::start(const Setup& setup) {
    if (state_ != State::Idle)
        return orxt::Status::failure(translated("A take is being recorded.", "dub_busy"));
    // The track index is checked against the size before track() is called with it, and an empty
    // or reversed stretch is refused. setup_ is overwritten only after these checks and the folder
    // lookup, so a refused start leaves the previous setup in place.
    if (setup.punch) {
        const auto& project = session_->project();
        if (setup.punchTrack >= project.tracks.size() ||
            project.track(setup.punchTrack).kind != orxt::TrackKind::Audio)
            return orxt::Status::failure(
                translated("A take is punched into an audio track.", "dub_punch_track"));
        if (setup.punchOut <= setup.punchIn)
            return orxt::Status::failure(
                translated("Set the in and out marks of the punch first.", "dub_punch_marks"));
    }
    QString error;
    const QString folder = takeFolder(*session_, &error);
    if (folder.isEmpty()) return orxt::Status::failure(error);
    setup_ = setup;
    file_ = nextTakeFile(folder);
    countInLeft_ = std::max(0, setup.countInSeconds);
    // Set even without a count-in, because beginPlaying() reads CountingIn as "still waiting for
    // the clock".
    setState(State::CountingIn);
    if (countInLeft_ == 0) {
        // The recorder may already have failed inside this call. The state is then Idle again and
        // message_ holds the reason, which is returned here; after a real count-in the caller
        // learns of it only through the signals.
        beginPlaying();
        return state_ != State::Idle ? orxt::Status::success() : orxt::Status::failure(message_);
    }
    emit countInTick(countInLeft_);
    countIn_->start();
    return orxt::Status::success();
}

void DubbingSession::tick() {
    // With 3 seconds, start() announces 3, the ticks announce 2 and 1, and the third tick
    // announces 0 and starts the playback.
    if (--countInLeft_ > 0) {
        emit countInTick(countInLeft_);
        return;
    }
    countIn_->stop();
    emit countInTick(0);
    beginPlaying();
}

void DubbingSession::beginPlaying() {
    // The playback starts first; the take starts once the clock knows what
    // is heard, and is placed by when its first frame was captured. A punch
    // plays from a little before its in mark.
    placed_ = Placed();
    const orxt::Project& project = session_->project();
    int64_t from = session_->playhead();
    if (setup_.punch) {
        const orxt::Rate rate = project.format.frameRate;
        // Milliseconds become project frames, rounded down: 1000 ms is 25 frames at 25/1 and 29 at
        // 30000/1001. A punch at frame 10 with 25 frames of pre-roll would begin at -15, so it
        // plays from 0.
        const int64_t preRoll = static_cast<int64_t>(kPreRollMs) * rate.num / (1000 * rate.den);
        from = std::max<int64_t>(0, setup_.punchIn - preRoll);
    }
    placed_.playFromFrame = from;
    clock_->start(from);
    startWhenHeard();
    // The direct call above covers a clock that is ready at once. The state is still CountingIn
    // only if it was not, and then the 2 ms timer keeps asking.
    if (state_ == State::CountingIn) heard_->start();
}

void DubbingSession::startWhenHeard() {
    if (!clock_->ready()) return;
    heard_->stop();
    orxc::RecordOptions options;
    options.device = setup_.device;
    options.sampleRate = session_->project().format.sampleRate;
    options.channels = setup_.channels;
    options.path = QFile::encodeName(file_).toStdString();
    placed_.playStartedAt = TakeClock::Clock::now();
    placed_.playFromSample = clock_->projectSampleAt(placed_.playStartedAt).value_or(0);
    placed_.byHeardSound = clock_->followsSound();
    level_.stop();  // the device is the take's now
    const orxc::Status started = recorder_.start(options);
    if (!started.ok()) {
        endStart(QString::fromStdString(started.error));
        // The meter was closed for the take, so it is opened again when the take could not start.
        openLevel();
        return;
    }
    MH_LOG(4, "recording a take into %s, the playback from frame %lld", file_.toUtf8().constData(),
           static_cast<long long>(placed_.playFromFrame));
    // A filter on the application sees the keys whichever window has the focus. stop() removes it,
    // so it is active only during a take.
    qApp->installEventFilter(this);
    setState(State::Recording);
    watcher_->start();
}

// Ends a start that never reached Recording, either cancelled or failed. An empty reason means the
// user cancelled, and nothing is announced.
void DubbingSession::endStart(const QString& why) {
    heard_->stop();
    clock_->stop();
    setState(State::Idle);
    if (!why.isEmpty()) tell(why);
}

bool DubbingSession::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (state_ == State::Recording &&
        (type == QEvent::ShortcutOverride || type == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool stopKey = (key->key() == Qt::Key_Space || key->key() == Qt::Key_Escape) &&
                             (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (stopKey) {
            // Claimed before any shortcut or widget sees it (Space would
            // only pause the monitor, Esc close the dialog).
            event->accept();
            // Qt sends ShortcutOverride first, and accepting it makes the key arrive as a KeyPress
            // instead of firing a shortcut. Only that second event stops the take; repeats of a
            // held key are swallowed without stopping it.
            if (type == QEvent::KeyPress && !key->isAutoRepeat()) stop();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DubbingSession::watch() {
    // A take that stopped by itself (a full disk, a vanished device) is
    // placed with what it holds.
    if (state_ == State::Recording && !recorder_.recording()) stop();
}

orxt::Status DubbingSession::stop() {
    // CountingIn also covers the wait for the clock after the last tick, so endStart() stops the
    // heard_ timer and the playback as well as the count-in ending here.
    if (state_ == State::CountingIn) {
        countIn_->stop();
        endStart(QString());
        return orxt::Status::success();
    }
    if (state_ != State::Recording)
        return orxt::Status::failure(translated("No take is being recorded.", "dub_not_recording"));
    watcher_->stop();
    qApp->removeEventFilter(this);
    const orxc::Take take = recorder_.stop();
    // Where it goes is read before the playback stops (which forgets the time).
    const int64_t startSample = clock_->projectSampleAt(take.firstFrameAt).value_or(0);
    clock_->stop();
    const orxt::Status placed = placeTake(take, startSample);
    // Idle comes after the placing, so a stateChanged() listener finds lastTake() filled in.
    // Listeners of takePlaced() still see Recording, and a start() from there is refused.
    setState(State::Idle);
    // The meter's failure is announced but does not change the result, which is about the take
    // alone.
    if (const orxt::Status level = openLevel(); !level) tell(level.message());
    return placed;
}

orxt::Status DubbingSession::placeTake(const orxc::Take& take, int64_t startSample) {
    placed_.file = file_;
    placed_.frames = take.frames;
    placed_.sampleRate = take.sampleRate;
    placed_.latency = take.latency;
    placed_.firstFrameAt = take.firstFrameAt;
    placed_.startRequested = take.startRequested;
    placed_.startAcknowledged = take.startAcknowledged;
    const QString reason = QString::fromStdString(take.stopReason);
    // An empty take leaves no file behind and no edit in the project. The reason the recorder gave
    // is preferred to the general text.
    if (take.frames == 0) {
        QFile::remove(file_);
        const QString text =
            reason.isEmpty() ? translated("Nothing was recorded.", "dub_nothing") : reason;
        tell(text);
        return orxt::Status::failure(text);
    }
    placed_.startSample = startSample;
    orxt::MediaInfo media;
    media.path = QFileInfo(file_).absoluteFilePath();
    media.name = QFileInfo(file_).completeBaseName();
    media.hasAudio = true;
    media.sampleRate = take.sampleRate;
    // The length is counted in samples at the take's own rate: 96000 frames at 48000 are 2
    // seconds.
    media.duration = {take.frames, {take.sampleRate, 1}};
    const orxt::Project& project = session_->project();
    const orxt::Status edited = session_->edit([&](orxt::Editor& editor) {
        if (!setup_.punch) return editor.addTake(media, placed_.startSample);
        return editor.punchTake(setup_.punchTrack, media, placed_.startSample,
                                project.unitsAtFrame(orxt::TrackKind::Audio, setup_.punchIn),
                                project.unitsAtFrame(orxt::TrackKind::Audio, setup_.punchOut));
    });
    // The recorded file stays on disk when the edit is refused; only the project is without it.
    if (!edited) {
        tell(edited.message());
        return edited;
    }
    // Relies on addTake() putting its new track last, and so must be read after the edit.
    placed_.track = setup_.punch ? setup_.punchTrack : session_->project().tracks.size() - 1;
    ++takes_;
    // For example, 120000 frames at 48000 give 2.5 s, and a latency of 12300 microseconds gives
    // 12.3 ms.
    const QString done = translated("%1 placed: %2 s, input latency %3 ms.", "dub_placed")
                             .arg(media.name)
                             .arg(static_cast<double>(take.frames) / take.sampleRate, 0, 'f', 1)
                             .arg(take.latency.count() / 1000.0, 0, 'f', 1);
    tell(reason.isEmpty() ? done : reason + QLatin1Char(' ') + done);
    emit takePlaced();
    return orxt::Status::success();
}

const orxt::Project& DubbingSession::project() const { return session_->project(); }

orxt::Status DubbingSession::setDucking(size_t track, const orxt::Ducking& ducking) {
    return session_->edit([&](orxt::Editor& editor) { return editor.setDucking(track, ducking); });
}

void DubbingSession::takePeaks(float& left, float& right) {
    if (recorder_.recording())
        recorder_.takePeaks(left, right);
    else
        level_.takePeaks(left, right);
}

orxt::Status DubbingSession::showLevel(unsigned device) {
    // Remembered even during a take, so that stop() opens the newly chosen device through
    // openLevel().
    levelDevice_ = device;
    if (state_ == State::Recording) return orxt::Status::success();  // after the take
    return openLevel();
}

orxt::Status DubbingSession::openLevel() {
    level_.stop();
    // No device wanted means the meter stays closed, which counts as success.
    if (!levelDevice_) return orxt::Status::success();
    orxc::RecordOptions options;
    options.device = *levelDevice_;
    options.sampleRate = session_->project().format.sampleRate;
    options.channels = setup_.channels;  // as the take will be
    const orxc::Status opened = level_.start(options);
    if (!opened.ok()) return orxt::Status::failure(QString::fromStdString(opened.error));
    return orxt::Status::success();
}

void DubbingSession::stopShowingLevel() {
    // Without forgetting the device, the end of the next take would open the meter again.
    levelDevice_.reset();
    level_.stop();
}

void DubbingSession::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

void DubbingSession::tell(const QString& text) {
    // Stored before the signal, so a listener that asks for lastMessage() gets this same text.
    message_ = text;
    emit notice(text);
}

}  // namespace trackdesk
