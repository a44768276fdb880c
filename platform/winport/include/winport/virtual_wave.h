// The in-process test device behind waveOutOpen.
//
// While enabled (or while ORX_WAVEOUT_DEVICE=virtual), every waveOutOpen
// opens the virtual device instead of ALSA. It records each block it plays,
// byte for byte and in play order, with the time the listener starts to hear
// it, and can be slowed, held, sped up or told to fail. All functions are
// thread-safe; settings apply to devices already open as well as to later
// ones.
//
// A whole program runs on it through its environment (read when the
// environment first selects the device, again by readEnvironment()):
//
//   ORX_WAVEOUT_DEVICE=virtual     selects the virtual device
//   ORX_WAVEOUT_SPEED=<factor>     setSpeed: 1 plays in real time; 0, the
//                                  default, takes every block at once
//   ORX_WAVEOUT_LATENCY_MS=<ms>    setLatency, in milliseconds (default 0)
//   ORX_WAVEOUT_RECORD=<file>      writes the played PCM, block after block,
//                                  to <file>, and one line per block to
//                                  <file>.blocks:
//                                    <heard_ns> <offset> <bytes> <rate> <channels> <bits>
//                                  heard_ns: Block::heardFrom in nanoseconds
//                                  of std::chrono::steady_clock
//                                  (CLOCK_MONOTONIC); offset: where the
//                                  block starts in <file>. Lines starting
//                                  with '#' are comments, but for
//                                    # discarded <ns>
//                                  a waveOutReset at that time: what the
//                                  blocks listed before it would have
//                                  played from then on was never heard.
//
// A value that is not understood (not a number, negative) is noted
// (winport/notes.h) and its default used; a record file that cannot be
// written is noted and nothing is recorded to disk. Selected by the
// environment alone (not by enable()), the device keeps no record in memory:
// blocks() stays empty, byteCount() counts on.
#pragma once

#include <winport/mmsystem.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace winport {
namespace virtual_wave {

struct Block {
    std::vector<uint8_t> bytes;  // exactly dwBufferLength bytes of the WAVEHDR
    WAVEFORMATEX format;         // the format the device was opened with
    // When the listener starts to hear the block's first byte, on the steady
    // clock. A paced device (speed > 0) plays its blocks back to back from the
    // moment it takes the first one (after running dry, the next one), each
    // heard `latency` after it was taken once its buffer is full; an unpaced
    // one hears each block as it takes it. Unset (the clock's epoch) until the
    // device has placed the block.
    std::chrono::steady_clock::time_point heardFrom{};
};

// What follows the record file's name for its list of blocks.
constexpr const char* kBlockListSuffix = ".blocks";

// Routes waveOutOpen to the virtual device (true) or back to ALSA (false).
WINPORT_API_CPP void enable(bool on = true);
WINPORT_API_CPP bool enabled();

// Playback speed as a multiple of real time: 1 plays at the format's rate,
// 10 ten times faster; 0 (the default) plays every block at once.
WINPORT_API_CPP void setSpeed(double factor);

// The device's buffer, as a sound card has one: a paced device (speed > 0)
// takes each block this long before its real-time end, and its position
// (waveOutGetPosition) trails what it has taken by about that much.
// 0 by default.
WINPORT_API_CPP void setLatency(std::chrono::milliseconds latency);

// The settings in force.
WINPORT_API_CPP double speed();
WINPORT_API_CPP std::chrono::milliseconds latency();

// Records every block played from now on to `path` and its list (see
// ORX_WAVEOUT_RECORD above), starting both afresh; an empty path stops
// recording to disk. False, with a note, when the files cannot be written.
WINPORT_API_CPP bool recordTo(const std::string& path);

// Takes speed, latency and the record file from the environment now.
WINPORT_API_CPP void readEnvironment();

// While held, open devices play nothing: written blocks stay queued.
WINPORT_API_CPP void hold(bool on);

// While jammed, a device that starts playing a block stays inside that
// call, deaf even to waveOutReset, like a device thread blocked in a write
// that never returns. Releasing the jam lets it go on.
WINPORT_API_CPP void jam(bool on);
// Devices stuck in the jam right now.
WINPORT_API_CPP unsigned jammedDevices();

// Virtual devices whose thread has not yet let go of them: opened and not
// yet closed, or left behind by waveOutClose and still running.
WINPORT_API_CPP unsigned liveDevices();

// The next waveOutOpen of that device id (0 or WAVE_MAPPER or another id)
// fails with the given code. Applies once.
WINPORT_API_CPP void failNextOpen(UINT deviceId, MMRESULT code = MMSYSERR_NODRIVER);

// The n-th waveOutWrite from now (1 = the next one) fails with the given
// code; the block is not queued. Applies once.
WINPORT_API_CPP void failWrite(unsigned n, MMRESULT code = MMSYSERR_NODRIVER);

// The device disappears after playing n more blocks: the rest of the queued
// blocks come back as done, unplayed, and later writes fail with
// MMSYSERR_NODRIVER.
WINPORT_API_CPP void disconnectAfter(unsigned n);

// Blocks played so far, across all virtual devices, in play order.
WINPORT_API_CPP std::vector<Block> blocks();
WINPORT_API_CPP std::size_t blockCount();
// The number of played bytes, without copying them.
WINPORT_API_CPP std::size_t byteCount();
// All played bytes joined.
WINPORT_API_CPP std::vector<uint8_t> playedBytes();

// Number of successful opens since the last reset.
WINPORT_API_CPP unsigned openCount();

// Waits until at least n blocks have been played; false on timeout.
WINPORT_API_CPP bool waitForBlocks(std::size_t n, std::chrono::milliseconds timeout);

// Forgets the record and every pending failure, releases a hold and a jam,
// speed and latency back to 0, stops recording to disk. Does not change
// enabled() or liveDevices().
WINPORT_API_CPP void reset();

}  // namespace virtual_wave
}  // namespace winport
