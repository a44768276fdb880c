/*
 * Captures from an ALSA PCM for a reading thread. open() decides from the PCM's type whether the
 * device keeps its own time, and read() then goes to readClocked() or readPaced(). Both add what
 * they take to framesRead_ under clock_, while stop() fixes stoppedAt_ as the frame up to which
 * they may still read. start() counts on from that frame and discard() sets the counts back to 0.
 */
#include "alsa_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "alsa_params.h"
#include "notes.h"

namespace winport {

namespace {

// A long buffer: what the device captures while the caller has no buffer
// queued (a slow disk) waits here instead of being lost.
constexpr unsigned kBufferMicros = 2000000;
constexpr unsigned kPeriodMicros = 10000;
// An Interrupt cannot wake snd_pcm_wait, so this bounds how long a raised stop goes unnoticed
// there.
constexpr int kWaitMillis = 50;

// A device with no clock has no buffer either; ORX_WAVEIN_LATENCY_MS gives
// it one, as a sound card's, for the tests of what measures it.
std::chrono::microseconds pacedLatency() {
    const char* text = std::getenv("ORX_WAVEIN_LATENCY_MS");
    if (text == nullptr || *text == '\0') return std::chrono::microseconds(0);
    char* end = nullptr;
    const double ms = std::strtod(text, &end);
    // Refuses text without a number, trailing text such as "20ms", and values outside 0 to 10000.
    // The negated comparison also catches NaN, which strtod accepts.
    if (end == text || *end != '\0' || !(ms >= 0) || ms > 10000) {
        note(std::string("[wavein] ORX_WAVEIN_LATENCY_MS=") + text + " is no latency; 0 used");
        return std::chrono::microseconds(0);
    }
    return std::chrono::microseconds(static_cast<int64_t>(ms * 1000));
}

}  // namespace

MMRESULT AlsaSource::open(const std::string& name, const WAVEFORMATEX& format,
                          std::unique_ptr<CaptureSource>& source) {
    snd_pcm_t* raw = nullptr;
    // In non-blocking mode snd_pcm_readi returns -EAGAIN instead of waiting, so the read loops can
    // hold clock_ around it.
    int err = snd_pcm_open(&raw, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (err < 0) return alsaOpenError(err);
    PcmHandle pcm(raw);
    snd_pcm_uframes_t period = 0;
    if (!setHardwareParams(pcm.get(), format, kBufferMicros, kPeriodMicros, period)) {
        return WAVERR_BADFORMAT;
    }
    const snd_pcm_type_t type = snd_pcm_type(pcm.get());
    const bool hasClock = type != SND_PCM_TYPE_NULL && type != SND_PCM_TYPE_FILE;
    // The period is at least 1 because readPaced() sleeps until a period more has arrived; with 0
    // its wake time would already be past and the loop would spin.
    std::unique_ptr<AlsaSource> alsa(new AlsaSource(std::move(pcm), name, format, hasClock,
                                                    std::max<snd_pcm_uframes_t>(period, 1)));
    if (!hasClock) alsa->delay_ = pacedLatency();
    source = std::move(alsa);
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaSource::failed(const std::string& cause) {
    failureCause_ = cause;
    return MMSYSERR_NODRIVER;
}

uint64_t AlsaSource::pacedFrames(Clock::time_point at) const {
    // No start since the creation or the last discard(): stoppedAt_ is 0 then.
    if (startedAt_ == Clock::time_point()) return stoppedAt_;
    const double seconds = std::chrono::duration<double>(at - startedAt_).count();
    // At 8000 frames a second, with 4000 frames from earlier stretches, half a second gives 4000 +
    // 4000 = 8000. `at` can lie before the start, since readPaced() subtracts the latency; such
    // times count as 0 seconds.
    const uint64_t frames =
        framesBeforeStart_ + static_cast<uint64_t>(std::max(0.0, seconds) * rate_);
    return running_ ? frames : std::min(frames, stoppedAt_);
}

MMRESULT AlsaSource::start() {
    std::lock_guard<std::mutex> lock(clock_);
    if (running_) return MMSYSERR_NOERROR;
    // readClocked() drops the PCM once everything up to a stop has been read, and a dropped PCM
    // must be prepared before it can start.
    if (snd_pcm_state(pcm_.get()) != SND_PCM_STATE_PREPARED) snd_pcm_prepare(pcm_.get());
    const int err = snd_pcm_start(pcm_.get());
    if (err < 0) return failed("cannot start " + name_ + ": " + snd_strerror(err));
    // Reached only when the PCM has started, so a failed start leaves the source stopped with its
    // counts unchanged.
    framesBeforeStart_ = stoppedAt_;
    startedAt_ = Clock::now();
    delayed_ = std::chrono::duration_cast<Clock::duration>(delay_);
    running_ = true;
    return MMSYSERR_NOERROR;
}

void AlsaSource::stop() {
    std::lock_guard<std::mutex> lock(clock_);
    if (!running_) return;
    if (hasClock_) {
        // The end is what was read plus what still waits in ALSA: 44100 read and 441 waiting give
        // 44541. The PCM itself runs on here, so that the waiting frames stay readable; an error
        // from ALSA counts as none waiting.
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_.get());
        stoppedAt_ = framesRead_ + static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(avail, 0));
    } else {
        // Must come before running_ is cleared, or pacedFrames() would cap the result at the
        // previous stoppedAt_.
        stoppedAt_ = pacedFrames(Clock::now());
    }
    running_ = false;

    framesCaptured_ = stoppedAt_;
}

void AlsaSource::discard() {
    std::lock_guard<std::mutex> lock(clock_);
    snd_pcm_drop(pcm_.get());
    // Dropping throws away the unread frames; preparing leaves the PCM ready for the next start().
    snd_pcm_prepare(pcm_.get());
    running_ = false;
    startedAt_ = Clock::time_point();
    framesBeforeStart_ = stoppedAt_ = framesRead_ = 0;
    framesCaptured_ = 0;
}

uint64_t AlsaSource::capturedFrames() {
    // Does not wait for a reader that holds clock_; the last published figure is returned instead.
    std::unique_lock<std::mutex> lock(clock_, std::try_to_lock);
    if (lock.owns_lock()) {
        uint64_t captured = stoppedAt_;
        if (running_ && !hasClock_) {
            captured = pacedFrames(Clock::now());
        } else if (running_) {
            snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_.get());
            captured = framesRead_ + static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(avail, 0));
        }
        // Only a higher figure is published, so the position does not step back when ALSA reports
        // an error and the waiting frames count as 0.
        if (captured > framesCaptured_.load()) framesCaptured_ = captured;
    }
    return framesCaptured_.load();
}

MMRESULT AlsaSource::read(uint8_t* data, std::size_t bytes, Interrupt& stop, std::size_t& got) {
    got = 0;
    // Rounds down to whole frames: 10 bytes at 4 bytes a frame ask for 2 frames, so `got` is at
    // most 8.
    const snd_pcm_uframes_t frames = bytes / frameBytes_;
    snd_pcm_uframes_t done = 0;
    MMRESULT result =
        hasClock_ ? readClocked(data, frames, stop, done) : readPaced(data, frames, stop, done);
    // Set on failure too, so frames read before the error are still reported.
    got = done * frameBytes_;
    return result;
}

MMRESULT AlsaSource::readPaced(uint8_t* data, snd_pcm_uframes_t frames, Interrupt& stop,
                               snd_pcm_uframes_t& got) {
    while (got < frames && !stop.requested()) {
        std::unique_lock<std::mutex> lock(clock_);
        // A frame reaches the reader `delayed_` after its capture.
        const uint64_t arrived = pacedFrames(Clock::now() - delayed_);
        const uint64_t ready = arrived - std::min(arrived, framesRead_);
        if (ready == 0) {
            // After a stop this ends the read with what it has, but only once the frames held back
            // by the latency have been handed out.
            if (!running_ && framesRead_ >= stoppedAt_) return MMSYSERR_NOERROR;
            // Wake when the rest of the buffer, or a period of it, has arrived.
            uint64_t target = framesRead_ + std::min<uint64_t>(frames - got, period_);
            if (!running_) target = std::min(target, stoppedAt_);
            // At 8000 frames a second with a period of 80, 800 frames read and 200 wanted, the
            // target is 880: 110 ms after a first start, plus the latency.
            const auto wake =
                startedAt_ + delayed_ +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                    static_cast<double>(target - framesBeforeStart_) / rate_));
            // Released for the sleep so that stop() and discard() can take clock_ meanwhile.
            lock.unlock();
            stop.sleepUntil(wake);
            continue;
        }
        const snd_pcm_uframes_t take =
            static_cast<snd_pcm_uframes_t>(std::min<uint64_t>(ready, frames - got));
        snd_pcm_sframes_t n = snd_pcm_readi(pcm_.get(), data + got * frameBytes_, take);
        if (n > 0) {
            framesRead_ += static_cast<uint64_t>(n);
            got += static_cast<snd_pcm_uframes_t>(n);
            continue;
        }
        if (n == -EAGAIN || n == 0) {
            lock.unlock();
            snd_pcm_wait(pcm_.get(), kWaitMillis);
            continue;
        }
        // Recovery from an overrun leaves the PCM prepared, not running, so it is started again
        // before the next pass.
        if (snd_pcm_recover(pcm_.get(), static_cast<int>(n), 1) < 0 ||
            snd_pcm_start(pcm_.get()) < 0) {
            return failed("cannot read " + name_ + ": " + snd_strerror(static_cast<int>(n)));
        }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaSource::readClocked(uint8_t* data, snd_pcm_uframes_t frames, Interrupt& stop,
                                 snd_pcm_uframes_t& got) {
    while (got < frames && !stop.requested()) {
        std::unique_lock<std::mutex> lock(clock_);
        snd_pcm_uframes_t want = frames - got;
        if (!running_) {
            // The PCM goes on capturing after stop(), so the request is cut to the frames that
            // came before it.
            const uint64_t left = stoppedAt_ - std::min(stoppedAt_, framesRead_);
            if (left == 0) {
                // Halts the PCM at last and drops what it captured after the stop.
                snd_pcm_drop(pcm_.get());
                return MMSYSERR_NOERROR;
            }
            want = static_cast<snd_pcm_uframes_t>(std::min<uint64_t>(left, want));
        }
        snd_pcm_sframes_t n = snd_pcm_readi(pcm_.get(), data + got * frameBytes_, want);
        if (n > 0) {
            framesRead_ += static_cast<uint64_t>(n);
            got += static_cast<snd_pcm_uframes_t>(n);
            continue;
        }
        if (n == -EAGAIN || n == 0) {
            lock.unlock();
            const int ready = snd_pcm_wait(pcm_.get(), kWaitMillis);
            // Ready or timed out, the loop goes round to look at the stop request and running_
            // again. A negative result takes the recovery path below, which needs clock_ back.
            if (ready >= 0) continue;
            n = ready;
            lock.lock();
        }
        if (n == -EPIPE) {
            // The caller fell more than the buffer behind: what overflowed is lost.
            note("[wavein] " + name_ + " overran its buffer; captured frames were lost");
        }
        if (snd_pcm_recover(pcm_.get(), static_cast<int>(n), 1) < 0 ||
            snd_pcm_start(pcm_.get()) < 0) {
            return failed("cannot read " + name_ + ": " + snd_strerror(static_cast<int>(n)));
        }
    }
    return MMSYSERR_NOERROR;
}

}  // namespace winport
