#include "dubbing_session.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "mh/interface.h"
#include "project_session.h"
#include "take_clock.h"
#include "take_folder.h"

MH_DECLARE_SLOT();

namespace trackdesk {

DubbingSession::DubbingSession(ProjectSession* session, TakeClock* clock, QObject* parent)
    : QObject(parent),
      session_(session),
      clock_(clock),
      countIn_(new QTimer(this)),
      watcher_(new QTimer(this)) {
    if (!clock_) {
        ownClock_ = std::make_unique<PlayheadClock>(session);
        clock_ = ownClock_.get();
    }
    countIn_->setInterval(1000);
    connect(countIn_, &QTimer::timeout, this, &DubbingSession::tick);
    watcher_->setInterval(50);
    connect(watcher_, &QTimer::timeout, this, &DubbingSession::watch);
}

DubbingSession::~DubbingSession() {
    if (state_ == State::Recording) stop();
}

orxt::Status DubbingSession::start(const Setup& setup) {
    if (state_ != State::Idle) return orxt::Status::failure(tr("A take is being recorded."));
    if (setup.punch) {
        const auto& project = session_->project();
        if (setup.punchTrack >= project.tracks.size() ||
            project.track(setup.punchTrack).kind != orxt::TrackKind::Audio)
            return orxt::Status::failure(tr("A take is punched into an audio track."));
        if (setup.punchOut <= setup.punchIn)
            return orxt::Status::failure(tr("Set the in and out marks of the punch first."));
    }
    QString error;
    const QString folder = takeFolder(*session_, &error);
    if (folder.isEmpty()) return orxt::Status::failure(error);
    setup_ = setup;
    file_ = nextTakeFile(folder);
    countInLeft_ = std::max(0, setup.countInSeconds);
    if (countInLeft_ == 0) {
        beginRecording();
        return state_ == State::Recording ? orxt::Status::success()
                                          : orxt::Status::failure(message_);
    }
    setState(State::CountingIn);
    emit countInTick(countInLeft_);
    countIn_->start();
    return orxt::Status::success();
}

void DubbingSession::tick() {
    if (--countInLeft_ > 0) {
        emit countInTick(countInLeft_);
        return;
    }
    countIn_->stop();
    emit countInTick(0);
    beginRecording();
}

void DubbingSession::beginRecording() {
    // The playback starts first: the take is placed by the time its first
    // frame was captured, whenever that comes. A punch plays from its in mark.
    const int64_t from = setup_.punch ? setup_.punchIn : session_->playhead();
    placed_ = Placed();
    clock_->start(from);
    placed_.playStartedAt = TakeClock::Clock::now();
    placed_.playFromSample = clock_->projectSampleAt(placed_.playStartedAt).value_or(0);
    orxc::RecordOptions options;
    options.device = setup_.device;
    options.sampleRate = session_->project().format.sampleRate;
    options.channels = setup_.channels;
    options.path = QFile::encodeName(file_).toStdString();
    const orxc::Status started = recorder_.start(options);
    if (!started.ok()) {
        clock_->stop();
        setState(State::Idle);
        tell(QString::fromStdString(started.error));
        return;
    }
    MH_LOG(4, "recording a take into %s from frame %lld", file_.toUtf8().constData(),
           static_cast<long long>(from));
    setState(State::Recording);
    watcher_->start();
}

void DubbingSession::watch() {
    // A take that stopped by itself (a full disk, a vanished device) is
    // placed with what it holds.
    if (state_ == State::Recording && !recorder_.recording()) stop();
}

orxt::Status DubbingSession::stop() {
    if (state_ == State::CountingIn) {
        countIn_->stop();
        setState(State::Idle);
        return orxt::Status::success();
    }
    if (state_ != State::Recording) return orxt::Status::failure(tr("No take is being recorded."));
    watcher_->stop();
    const orxc::Take take = recorder_.stop();
    const orxt::Status placed = placeTake(take);
    clock_->stop();
    setState(State::Idle);
    return placed;
}

orxt::Status DubbingSession::placeTake(const orxc::Take& take) {
    placed_.file = file_;
    placed_.frames = take.frames;
    placed_.sampleRate = take.sampleRate;
    placed_.latency = take.latency;
    placed_.firstFrameAt = take.firstFrameAt;
    placed_.startRequested = take.startRequested;
    placed_.startAcknowledged = take.startAcknowledged;
    const QString reason = QString::fromStdString(take.stopReason);
    if (take.frames == 0) {
        QFile::remove(file_);
        const QString text = reason.isEmpty() ? tr("Nothing was recorded.") : reason;
        tell(text);
        return orxt::Status::failure(text);
    }
    placed_.startSample = clock_->projectSampleAt(take.firstFrameAt).value_or(0);
    orxt::MediaInfo media;
    media.path = QFileInfo(file_).absoluteFilePath();
    media.name = QFileInfo(file_).completeBaseName();
    media.hasAudio = true;
    media.sampleRate = take.sampleRate;
    media.duration = {take.frames, {take.sampleRate, 1}};
    const orxt::Project& project = session_->project();
    const orxt::Status edited = session_->edit([&](orxt::Editor& editor) {
        if (!setup_.punch) return editor.addTake(media, placed_.startSample);
        return editor.punchTake(setup_.punchTrack, media, placed_.startSample,
                                project.unitsAtFrame(orxt::TrackKind::Audio, setup_.punchIn),
                                project.unitsAtFrame(orxt::TrackKind::Audio, setup_.punchOut));
    });
    if (!edited) {
        tell(edited.message());
        return edited;
    }
    placed_.track = setup_.punch ? setup_.punchTrack : session_->project().tracks.size() - 1;
    ++takes_;
    const QString done = tr("%1 placed: %2 s, input latency %3 ms.")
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

void DubbingSession::takePeaks(float& left, float& right) { recorder_.takePeaks(left, right); }

void DubbingSession::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

void DubbingSession::tell(const QString& text) {
    message_ = text;
    emit notice(text);
}

}  // namespace trackdesk
