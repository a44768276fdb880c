#pragma once
// Records one take from an input device into a WAV file.
//
// The device fills a ring of buffers (two seconds of sound in all); a
// recording thread of its own writes each one to the file and hands it back,
// so a slow disk stalls nobody and no sample is lost while the ring holds.
// A full disk (or a file size limit) or a device that goes away stops the
// take by itself: what was recorded up to then is kept, a valid file, and
// stopReason() says what happened.
//
// When each frame was captured is measured, not assumed: the device's
// position is read against the steady clock after every buffer, which
// places frame 0 to within a few microseconds on a paced device (and within
// the device's pointer granularity on a sound card). The gap between a
// frame's capture and its arrival here is the input latency; a take placed
// by firstFrameAt is compensated for it.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "capture/input_devices.h"
#include "capture/status.h"

namespace orxc {

struct RecordOptions {
    unsigned device = kDefaultInput;
    int sampleRate = 48000;
    int channels = 1;  // 1 or 2, 16-bit samples
    // The WAV file to create (never over an existing one); empty for the
    // level alone: the device is opened for the meter and nothing is written.
    std::string path;
    bool levelOnly() const { return path.empty(); }
};

struct Take {
    std::string path;
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = 0;  // in the file
    // When the take's first frame was captured, on the steady clock.
    std::chrono::steady_clock::time_point firstFrameAt{};
    // When the device was told to start, and when it had: a paced device's
    // first frame is captured in between.
    std::chrono::steady_clock::time_point startRequested{};
    std::chrono::steady_clock::time_point startAcknowledged{};
    // How long after its capture a frame reached the recorder, on average
    // and at most: the device's input latency.
    std::chrono::microseconds latency{0};
    std::chrono::microseconds maxLatency{0};
    // Why the take stopped by itself; empty when it was stopped.
    std::string stopReason;
    bool ok() const { return frames > 0 || stopReason.empty(); }
};

class Recorder {
public:
    Recorder();
    ~Recorder();  // stops a take still running, keeping it
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    Status start(const RecordOptions& options);
    // Stops the take (everything captured before the call is kept) and
    // closes the file. Also ends a take that stopped by itself.
    Take stop();

    // True from start() until stop(), or until the take stopped by itself.
    bool recording() const;
    // The take so far: frames written, and when its first frame was captured.
    int64_t framesWritten() const;
    // The loudest sample of each channel since the last call, 0..1 of full
    // scale (for a meter; a mono take gives the same for both).
    void takePeaks(float& left, float& right);

private:
    struct Session;
    std::unique_ptr<Session> session_;
};

}  // namespace orxc
