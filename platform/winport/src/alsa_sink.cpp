#include "alsa_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "alsa_params.h"

namespace winport {

namespace {

constexpr unsigned kBufferMicros = 100000;  // device latency
constexpr unsigned kPeriodMicros = 25000;
constexpr int kWaitMillis = 50;
// A device that takes nothing for this long is treated as gone.
constexpr int kStallMillis = 2000;

struct SwParamsFree {
    void operator()(snd_pcm_sw_params_t* p) const { snd_pcm_sw_params_free(p); }
};

// Start as soon as one period is queued rather than when the buffer is full.
bool setSoftwareParams(snd_pcm_t* pcm, snd_pcm_uframes_t period) {
    snd_pcm_sw_params_t* raw = nullptr;
    if (snd_pcm_sw_params_malloc(&raw) < 0) return false;
    std::unique_ptr<snd_pcm_sw_params_t, SwParamsFree> sw(raw);
    return snd_pcm_sw_params_current(pcm, sw.get()) >= 0 &&
           snd_pcm_sw_params_set_start_threshold(pcm, sw.get(), period) >= 0 &&
           snd_pcm_sw_params_set_avail_min(pcm, sw.get(), period) >= 0 &&
           snd_pcm_sw_params(pcm, sw.get()) >= 0;
}

struct OutputClose {
    void operator()(snd_output_t* out) const { snd_output_close(out); }
};

// The file a file PCM writes to, as ALSA's own description of the PCM names
// it ("Final file PCM (file=...)" once the name is settled); "" when it
// writes to a descriptor or a command.
std::string outputFileOf(snd_pcm_t* pcm) {
    snd_output_t* raw = nullptr;
    if (snd_output_buffer_open(&raw) < 0) return std::string();
    std::unique_ptr<snd_output_t, OutputClose> out(raw);
    snd_pcm_dump(pcm, out.get());
    char* text = nullptr;
    std::size_t size = snd_output_buffer_string(out.get(), &text);
    std::string dump(text != nullptr ? text : "", text != nullptr ? size : 0);
    for (const char* prefix : {"Final file PCM (file=", "File PCM (file="}) {
        std::size_t at = dump.find(prefix);
        if (at == std::string::npos) continue;
        at += std::strlen(prefix);
        std::size_t end = dump.find('\n', at);
        std::string line = dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::size_t close = line.rfind(')');
        std::string file = line.substr(0, close);
        return !file.empty() && file[0] != '|' ? file : std::string();
    }
    return std::string();
}

// The file plugin opens its output file while the hardware parameters are
// set, and when that fails it still takes the parameters and only fails
// later, writing to a closed descriptor ("Bad file descriptor"). Opening the
// file the same way finds the real cause; "" when it can be written. A FIFO
// that has no reader at this moment is left to the writes to judge.
std::string outputFileProblem(const std::string& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return std::string();
    }
    if (errno == ENXIO) return std::string();
    return "cannot write " + file + ": " + std::strerror(errno);
}

}  // namespace

MMRESULT AlsaSink::open(const std::string& name, const WAVEFORMATEX& format,
                        std::unique_ptr<PcmSink>& sink) {
    snd_pcm_t* raw = nullptr;
    int err = snd_pcm_open(&raw, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) return alsaOpenError(err);
    PcmHandle pcm(raw);
    snd_pcm_uframes_t period = 0;
    if (!setHardwareParams(pcm.get(), format, kBufferMicros, kPeriodMicros, period)) {
        return WAVERR_BADFORMAT;
    }
    if (!setSoftwareParams(pcm.get(), period)) return MMSYSERR_ERROR;
    // The null device, and the file device over it, take any amount at once.
    snd_pcm_type_t type = snd_pcm_type(pcm.get());
    bool hasClock = type != SND_PCM_TYPE_NULL && type != SND_PCM_TYPE_FILE;
    std::string file = type == SND_PCM_TYPE_FILE ? outputFileOf(pcm.get()) : std::string();
    std::unique_ptr<AlsaSink> alsa(
        new AlsaSink(std::move(pcm), file.empty() ? name : file, format.nBlockAlign, hasClock));
    // Such a device opens as the plugin does, and fails at its first block
    // with the cause found here.
    if (!file.empty()) alsa->failureCause_ = outputFileProblem(file);
    sink = std::move(alsa);
    return MMSYSERR_NOERROR;
}

std::chrono::milliseconds AlsaSink::pacingLead() const {
    return std::chrono::milliseconds(kBufferMicros / 1000);
}

MMRESULT AlsaSink::failed(const std::string& cause) {
    failureCause_ = cause;
    return MMSYSERR_NODRIVER;
}

MMRESULT AlsaSink::play(const uint8_t* data, std::size_t bytes, Interrupt& stop) {
    // A cause known before anything was played (the file cannot be written).
    if (!failureCause_.empty()) return MMSYSERR_NODRIVER;
    if (!partialFrame_.empty()) {
        std::size_t take = std::min(frameBytes_ - partialFrame_.size(), bytes);
        partialFrame_.insert(partialFrame_.end(), data, data + take);
        data += take;
        bytes -= take;
        if (partialFrame_.size() < frameBytes_) return MMSYSERR_NOERROR;
        MMRESULT result = writeFrames(partialFrame_.data(), 1, stop);
        partialFrame_.clear();
        if (result != MMSYSERR_NOERROR) return result;
    }
    std::size_t frames = bytes / frameBytes_;
    MMRESULT result = writeFrames(data, frames, stop);
    if (result != MMSYSERR_NOERROR) return result;
    partialFrame_.assign(data + frames * frameBytes_, data + bytes);
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaSink::writeFrames(const uint8_t* data, snd_pcm_uframes_t frames, Interrupt& stop) {
    int idleMillis = 0;
    while (frames > 0 && !stop.requested()) {
        std::unique_lock<std::mutex> clock(clock_);
        errno = 0;
        snd_pcm_sframes_t n = snd_pcm_writei(pcm_.get(), data, frames);
        // The file plugin reports a failed write(2) as EIO and leaves its cause
        // in errno.
        const int writeErrno = errno;
        if (n > 0) framesWritten_ += static_cast<uint64_t>(n);
        clock.unlock();
        if (n > 0) {
            data += static_cast<std::size_t>(n) * frameBytes_;
            frames -= static_cast<snd_pcm_uframes_t>(n);
            idleMillis = 0;
            continue;
        }
        if (n == -EAGAIN || n == 0) {
            int ready = snd_pcm_wait(pcm_.get(), kWaitMillis);
            if (ready > 0) continue;
            if (ready == 0) {
                idleMillis += kWaitMillis;
                if (idleMillis >= kStallMillis) {
                    return failed(target_ + " took no data for " +
                                  std::to_string(kStallMillis / 1000) + " s");
                }
                continue;
            }
            n = ready;
        }
        // Underruns and suspends are recovered here; anything else means the
        // device is gone.
        clock.lock();
        const int recovered = snd_pcm_recover(pcm_.get(), static_cast<int>(n), 1);
        clock.unlock();
        if (recovered < 0) {
            const bool fileError = n == -EIO && writeErrno != 0 && writeErrno != EAGAIN;
            return failed(
                "cannot write " + target_ + ": " +
                (fileError ? std::strerror(writeErrno) : snd_strerror(static_cast<int>(n))));
        }
    }
    return MMSYSERR_NOERROR;
}

void AlsaSink::drain() {
    partialFrame_.clear();
    snd_pcm_nonblock(pcm_.get(), 0);
    snd_pcm_drain(pcm_.get());
}

void AlsaSink::discard(std::chrono::steady_clock::time_point) {
    partialFrame_.clear();
    std::lock_guard<std::mutex> clock(clock_);
    // A file or null PCM has as good as played what it took (the file plugin
    // may still hold the last of it for its next write): dropping it would
    // leave a hole in the file, not silence the listener.
    if (hasClock_) {
        snd_pcm_drop(pcm_.get());
        snd_pcm_prepare(pcm_.get());
    }
    framesWritten_ = 0;
    framesPlayed_ = 0;
}

bool AlsaSink::takenBytes(uint64_t& bytes) {
    // Whole frames given to ALSA; a part of a frame waiting here is dropped
    // with what a discard drops.
    std::lock_guard<std::mutex> clock(clock_);
    bytes = framesWritten_ * frameBytes_;
    return true;
}

bool AlsaSink::playedBytes(uint64_t& bytes) {
    if (!hasClock_) return false;
    std::unique_lock<std::mutex> clock(clock_, std::try_to_lock);
    if (clock.owns_lock()) {
        snd_pcm_sframes_t delay = 0;
        // An error here is an underrun: everything written has played.
        if (snd_pcm_delay(pcm_.get(), &delay) < 0 || delay < 0) delay = 0;
        const uint64_t held = static_cast<uint64_t>(delay);
        const uint64_t played = framesWritten_ > held ? framesWritten_ - held : 0;
        if (played > framesPlayed_.load()) framesPlayed_ = played;
    }
    bytes = framesPlayed_.load() * frameBytes_;
    return true;
}

}  // namespace winport
