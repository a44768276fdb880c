// Where a device thread sends the bytes of its blocks: an ALSA PCM or the
// virtual test device.
#pragma once

#include <winport/mmsystem.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "interrupt.h"

namespace winport {

class PcmSink {
public:
    virtual ~PcmSink() = default;

    // Checked by waveOutWrite before a block is queued.
    virtual MMRESULT acceptWrite() { return MMSYSERR_NOERROR; }

    // Hands one block to the device. Returns early when `stop` is raised. An
    // error means the device is gone for good.
    virtual MMRESULT play(const uint8_t* data, std::size_t bytes, Interrupt& stop) = 0;

    // A sink without a clock of its own is paced by the device thread at this
    // multiple of the format's real-time rate; 0 means no pacing.
    virtual double pacingSpeed() const = 0;
    // How far ahead of its real-time end a paced block may count as played:
    // the buffer a real device would have.
    virtual std::chrono::milliseconds pacingLead() const { return std::chrono::milliseconds(0); }

    // When the listener starts to hear the block play() just took, on the
    // steady clock: for a paced sink where the device's clock places it, for
    // the others the moment it was taken.
    virtual void heardFrom(std::chrono::steady_clock::time_point /*start*/) {}

    // What went wrong when play() failed, for the one line the device prints
    // about it ("cannot write /x/y: Permission denied"); empty when there is
    // nothing to add to the result code.
    virtual std::string failureCause() const { return std::string(); }

    // A sink with a clock of its own: the bytes the listener has heard since
    // it was opened or discarded what it held. False for the others, whose
    // device keeps the time itself. Called from any thread, while play() may
    // run; must not block.
    virtual bool playedBytes(uint64_t& /*bytes*/) { return false; }

    // Lets what was handed over play out (close).
    virtual void drain() {}
    // Whatever the sink took is as good as heard: a file or null PCM, which
    // cannot take back what it was given. A pause then stops after all of it.
    virtual bool heardWhenTaken() const { return false; }
    // The bytes it has taken since it was opened or discarded what it held,
    // when it counts them itself: a play() that a stop cut short took only
    // part of its block. Called with the device's lock held; must not block.
    virtual bool takenBytes(uint64_t& /*bytes*/) { return false; }
    // Throws away what was handed over but not played (reset, pause), as of
    // `at`: from then on the listener hears none of it.
    virtual void discard(std::chrono::steady_clock::time_point /*at*/) {}
};

}  // namespace winport
