#include "alsa_sink.h"

#include "pcm_format.h"

#include <cerrno>

namespace winport {

namespace {

constexpr unsigned kBufferMicros = 100000;  // device latency
constexpr unsigned kPeriodMicros = 25000;
constexpr int kWaitMillis = 50;
// A device that takes nothing for this long is treated as gone.
constexpr int kStallMillis = 2000;

MMRESULT openError(int err) {
  switch (-err) {
    case EBUSY: return MMSYSERR_ALLOCATED;
    case ENOMEM: return MMSYSERR_NOMEM;
    default: return MMSYSERR_NODRIVER;
  }
}

struct HwParamsFree {
  void operator()(snd_pcm_hw_params_t* p) const { snd_pcm_hw_params_free(p); }
};
struct SwParamsFree {
  void operator()(snd_pcm_sw_params_t* p) const { snd_pcm_sw_params_free(p); }
};

// Interleaved, the format's samples, channels and exact rate, about
// kBufferMicros of buffer. False when the device refuses the format.
bool setHardwareParams(snd_pcm_t* pcm, const WAVEFORMATEX& format, snd_pcm_uframes_t& period) {
  snd_pcm_hw_params_t* raw = nullptr;
  if (snd_pcm_hw_params_malloc(&raw) < 0) return false;
  std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree> hw(raw);
  unsigned bufferTime = kBufferMicros;
  unsigned periodTime = kPeriodMicros;
  int dir = 0;
  if (snd_pcm_hw_params_any(pcm, hw.get()) < 0 ||
      snd_pcm_hw_params_set_access(pcm, hw.get(), SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw.get(), alsaSampleFormat(format)) < 0 ||
      snd_pcm_hw_params_set_channels(pcm, hw.get(), format.nChannels) < 0 ||
      snd_pcm_hw_params_set_rate(pcm, hw.get(), format.nSamplesPerSec, 0) < 0 ||
      snd_pcm_hw_params_set_buffer_time_near(pcm, hw.get(), &bufferTime, &dir) < 0 ||
      snd_pcm_hw_params_set_period_time_near(pcm, hw.get(), &periodTime, &dir) < 0 ||
      snd_pcm_hw_params(pcm, hw.get()) < 0) {
    return false;
  }
  return snd_pcm_hw_params_get_period_size(hw.get(), &period, &dir) >= 0;
}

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

}  // namespace

MMRESULT AlsaSink::open(const std::string& name, const WAVEFORMATEX& format,
                        std::unique_ptr<PcmSink>& sink) {
  snd_pcm_t* raw = nullptr;
  int err = snd_pcm_open(&raw, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) return openError(err);
  PcmHandle pcm(raw);
  snd_pcm_uframes_t period = 0;
  if (!setHardwareParams(pcm.get(), format, period)) return WAVERR_BADFORMAT;
  if (!setSoftwareParams(pcm.get(), period)) return MMSYSERR_ERROR;
  // The null device, and the file device over it, take any amount at once.
  snd_pcm_type_t type = snd_pcm_type(pcm.get());
  bool hasClock = type != SND_PCM_TYPE_NULL && type != SND_PCM_TYPE_FILE;
  sink.reset(new AlsaSink(std::move(pcm), format.nBlockAlign, hasClock));
  return MMSYSERR_NOERROR;
}

std::chrono::milliseconds AlsaSink::pacingLead() const {
  return std::chrono::milliseconds(kBufferMicros / 1000);
}

MMRESULT AlsaSink::play(const uint8_t* data, std::size_t bytes, Interrupt& stop) {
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
    snd_pcm_sframes_t n = snd_pcm_writei(pcm_.get(), data, frames);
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
        if (idleMillis >= kStallMillis) return MMSYSERR_NODRIVER;
        continue;
      }
      n = ready;
    }
    // Underruns and suspends are recovered here; anything else means the
    // device is gone.
    if (snd_pcm_recover(pcm_.get(), static_cast<int>(n), 1) < 0) return MMSYSERR_NODRIVER;
  }
  return MMSYSERR_NOERROR;
}

void AlsaSink::drain() {
  partialFrame_.clear();
  snd_pcm_nonblock(pcm_.get(), 0);
  snd_pcm_drain(pcm_.get());
}

void AlsaSink::discard() {
  partialFrame_.clear();
  snd_pcm_drop(pcm_.get());
  snd_pcm_prepare(pcm_.get());
}

}  // namespace winport
