// Where an input device thread takes its frames from: an ALSA capture PCM.
#pragma once

#include <winport/mmsystem.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "interrupt.h"

namespace winport {

class CaptureSource {
public:
    virtual ~CaptureSource() = default;

    // Starts capturing; the position counts on from where the last stop
    // left it.
    virtual MMRESULT start() = 0;
    // Stops capturing. What was captured before the stop can still be read:
    // read() then returns it and 0 once nothing is left.
    virtual void stop() = 0;
    // Forgets what was captured and not yet read; the position starts again
    // from 0.
    virtual void discard() = 0;

    // Reads up to `bytes` (whole frames) into `data`, waiting while the
    // source is running and nothing has been captured; `got` says how much
    // came. Returns early, with what it has, when `stop` is raised. An error
    // means the device is gone for good.
    virtual MMRESULT read(uint8_t* data, std::size_t bytes, Interrupt& stop, std::size_t& got) = 0;

    // Frames captured since the start, including those not yet read. Called
    // from any thread while read() may run; must not block.
    virtual uint64_t capturedFrames() = 0;

    // What went wrong when read() failed; empty when the result code says it.
    virtual std::string failureCause() const { return std::string(); }
};

}  // namespace winport
