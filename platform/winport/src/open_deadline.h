// Opening a device within a deadline. Some opens block without end inside
// the driver: ALSA's file plugin opens its output while the hardware
// parameters are set, and open(2) of a FIFO that nobody reads never returns.
#pragma once

#include <winport/mmsystem.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "pcm_sink.h"

namespace winport {

using SinkOpener = std::function<MMRESULT(std::unique_ptr<PcmSink>& sink)>;

// How long an open may take before it is given up.
constexpr std::chrono::milliseconds kOpenWait{900};

// Runs `open` on a thread of its own and waits for it up to `deadline`. Past
// it the open is given up with MMSYSERR_NODRIVER and a note; the thread is
// left behind and closes what it opens once its call returns. While such an
// open of `device` still hangs, a new open of it is refused at once with
// MMSYSERR_NODRIVER rather than left hanging too.
MMRESULT openWithin(const std::string& device, std::chrono::milliseconds deadline, SinkOpener open,
                    std::unique_ptr<PcmSink>& sink);

}  // namespace winport
