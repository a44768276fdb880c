// The virtual device's shared state and its sink. One state for the whole
// process, so that tests reach devices opened deep inside other code.
#include "virtual_device.h"

#include <winport/virtual_wave.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "notes.h"
#include "virtual_record_file.h"
#include "virtual_settings.h"

namespace winport {
namespace virtual_wave {

namespace {

// Shared by every sink and every test call, each of which takes `mutex` first. Besides a recorded
// block, `played` also signals a change of hold or jam and a reset, so a waiter must test its own
// condition again when it wakes.
struct State {
    std::mutex mutex;
    std::condition_variable played;  // a block was recorded
    bool enabled = false;
    double speed = 0.0;
    std::chrono::milliseconds latency{0};
    std::size_t recordedBytes = 0;
    bool held = false;
    bool jammed = false;
    // `inJam` counts the play() calls waiting in a jam and `live` the sinks that exist. Both
    // belong to code that is still running, which takes its own count back, so reset() leaves them
    // alone.
    unsigned inJam = 0;
    unsigned live = 0;
    std::map<UINT, MMRESULT> openFailures;
    unsigned writesUntilFailure = 0;  // 0: none pending
    MMRESULT writeFailure = MMSYSERR_NOERROR;
    // Zero is a live value here, unlike in writesUntilFailure: it means that the next block fails.
    long blocksUntilDisconnect = -1;  // -1: none pending
    std::vector<Block> record;
    // Counts resets, so that a device's late word about a block of a record
    // that was forgotten meanwhile is dropped.
    uint64_t generation = 0;
    RecordFile recordFile;
    unsigned opens = 0;
};

State& state() {
    // Built on first use, which C++ makes safe when several threads arrive at once.
    static State s;
    return s;
}

bool selectedByEnvironment() {
    const char* name = std::getenv("ORX_WAVEOUT_DEVICE");
    return name != nullptr && std::strcmp(name, "virtual") == 0;
}

class VirtualSink : public PcmSink {
public:
    explicit VirtualSink(const WAVEFORMATEX& format) : format_(format) {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.live;
    }
    ~VirtualSink() override {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        --s.live;
        s.played.notify_all();
    }

    MMRESULT acceptWrite() override {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // After failWrite(3, code) the count goes 3, 2, 1 over two accepted writes, and the third
        // brings it to 0 and gets the code. Testing for 0 first keeps the unsigned count from
        // wrapping when no failure is pending.
        if (s.writesUntilFailure == 0 || --s.writesUntilFailure > 0) return MMSYSERR_NOERROR;
        return s.writeFailure;
    }

    MMRESULT play(const uint8_t* data, std::size_t bytes, Interrupt& stop) override {
        State& s = state();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.jammed) {
            ++s.inJam;
            // This wait ignores `stop`, unlike the hold below: only jam(false) or reset() ends it.
            // A device thread caught here is what makes WaveDevice::reset run out of time and give
            // the device up. The wait lets go of the mutex, so other devices and the test calls go
            // on meanwhile.
            s.played.wait(lock, [&] { return !s.jammed; });
            --s.inJam;
        }
        // A hold is a test's pause button; polled, so that a reset can still
        // interrupt it.
        while (s.held && !stop.requested()) {
            // Raising `stop` does not signal `played`, so the 5 ms bound how late a stop is
            // noticed.
            s.played.wait_for(lock, std::chrono::milliseconds(5));
        }
        // Tested before the disconnect count and the byte count, so a block stopped here uses up
        // neither.
        if (stop.requested()) return MMSYSERR_NOERROR;
        if (s.blocksUntilDisconnect == 0) {
            // Disarmed as it fires, so one disconnectAfter fails one block, on whichever device
            // plays it. After disconnectAfter(2) two blocks are taken, the count going 2, 1, 0,
            // and the third gets MMSYSERR_NODRIVER.
            s.blocksUntilDisconnect = -1;
            return MMSYSERR_NODRIVER;
        }
        if (s.blocksUntilDisconnect > 0) --s.blocksUntilDisconnect;
        Block block{std::vector<uint8_t>(data, data + bytes), format_};
        s.recordedBytes += bytes;
        // An index into the record means something only together with the generation it was taken
        // in; heardFrom() compares the two.
        takenGeneration_ = s.generation;
        // A whole program on the device (selected by the environment alone)
        // plays for as long as it runs: its blocks go to the record file only,
        // or the record in memory would grow without end.
        if (s.enabled) {
            s.record.push_back(std::move(block));
            // An index and not a pointer: other devices append to the same vector, and its growth
            // moves the blocks.
            taken_ = s.record.size() - 1;
            unrecorded_.reset();
        } else {
            unrecorded_ = std::move(block);
        }
        s.played.notify_all();
        return MMSYSERR_NOERROR;
    }

    void discard(std::chrono::steady_clock::time_point at) override {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Only the list on disk gets a mark. The blocks in memory stay in the record, whether or
        // not they were heard to the end.
        s.recordFile.appendDiscard(at);
    }

    void heardFrom(std::chrono::steady_clock::time_point start) override {
        State& s = state();
        std::string cause;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (takenGeneration_ != s.generation) return;
            // The block kept aside goes first; it is set only when play() ran with no test having
            // enabled the device. Otherwise the block is in the shared record and gets its time
            // there.
            Block* block = unrecorded_                ? &*unrecorded_
                           : taken_ < s.record.size() ? &s.record[taken_]
                                                      : nullptr;
            if (!block) return;
            block->heardFrom = start;
            // With no record file open this also returns true, so running without one is no
            // failure.
            const bool written = s.recordFile.append(*block, cause);
            unrecorded_.reset();
            if (written) return;
        }
        // Said after the lock is released, so that printing holds up no other device. The failed
        // append closed the file and later ones succeed without writing, so this comes once for
        // each file opened.
        note(cause + "; recording no more to disk");
    }

    double pacingSpeed() const override {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The device thread asks again for each block, so setSpeed also reaches devices that are
        // already open, from their next block on.
        return s.speed;
    }

    std::chrono::milliseconds pacingLead() const override {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.latency;
    }

private:
    WAVEFORMATEX format_;
    // The block play() took last: in the record of that generation, or kept
    // here until it is placed when the device keeps no record in memory.
    std::size_t taken_ = 0;
    std::optional<Block> unrecorded_;
    uint64_t takenGeneration_ = 0;
};

}  // namespace

bool enabledInProcess() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.enabled;
}

void useEnvironment() {
    // Left before the once flag is touched, so a process that selects the device later still gets
    // its settings read.
    if (!selectedByEnvironment()) return;
    static std::once_flag environmentRead;
    // readEnvironment goes through the public setters, which lock the state's mutex; calling this
    // with that mutex held would deadlock. As it runs once, settings that reset() clears are not
    // read again.
    std::call_once(environmentRead, readEnvironment);
}

MMRESULT takeOpen(UINT deviceId) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Looked up by the id exactly as the caller gave it: a failure set for device 0 does not hit
    // an open of WAVE_MAPPER. A failed open is not counted in `opens`.
    auto failure = s.openFailures.find(deviceId);
    if (failure != s.openFailures.end()) {
        MMRESULT code = failure->second;
        s.openFailures.erase(failure);
        return code;
    }
    ++s.opens;
    return MMSYSERR_NOERROR;
}

std::unique_ptr<PcmSink> makeSink(const WAVEFORMATEX& format) {
    return std::unique_ptr<PcmSink>(new VirtualSink(format));
}

void enable(bool on) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.enabled = on;
}

bool enabled() {
    useEnvironment();
    return enabledInProcess() || selectedByEnvironment();
}

void setSpeed(double factor) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The comparison is also false for NaN, which therefore ends up as 0, no pacing, like a
    // negative factor.
    s.speed = factor > 0 ? factor : 0.0;
}

void setLatency(std::chrono::milliseconds latency) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The lead is subtracted from a block's end, so a negative one would make blocks count as
    // played too late.
    s.latency = std::max(latency, std::chrono::milliseconds(0));
}

double speed() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.speed;
}

std::chrono::milliseconds latency() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.latency;
}

bool recordTo(const std::string& path) {
    State& s = state();
    std::string cause;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // The record so far ends here even when the new path cannot be opened; an empty path just
        // stops recording.
        s.recordFile.close();
        if (path.empty() || s.recordFile.open(path, cause)) return true;
    }
    note(cause + "; recording nothing to disk");
    return false;
}

void readEnvironment() {
    const EnvironmentSettings settings =
        readSettings([](const char* name) { return std::getenv(name); });
    for (const std::string& problem : settings.problems) note(problem);
    setSpeed(settings.speed);
    setLatency(settings.latency);
    recordTo(settings.recordPath);
}

void hold(bool on) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.held = on;
    s.played.notify_all();
}

void jam(bool on) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.jammed = on;
    // The wait in play() has no timeout, so without this wake-up a jammed device would sleep on
    // after the jam is lifted.
    s.played.notify_all();
}

unsigned jammedDevices() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.inJam;
}

unsigned liveDevices() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.live;
}

void failNextOpen(UINT deviceId, MMRESULT code) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // One pending failure for each id: a second call replaces the first.
    s.openFailures[deviceId] = code;
}

void failWrite(unsigned n, MMRESULT code) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // 1 fails the very next write, and 0 cancels a pending failure.
    s.writesUntilFailure = n;
    s.writeFailure = code;
}

void disconnectAfter(unsigned n) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.blocksUntilDisconnect = static_cast<long>(n);
}

std::vector<Block> blocks() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A copy, which later blocks do not change. Its newest block may still lack its heardFrom
    // time, because play() records it before the device thread places it.
    return s.record;
}

std::size_t blockCount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.record.size();
}

std::size_t byteCount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Also counts blocks that went to the record file alone, so it can grow while blockCount()
    // stays 0.
    return s.recordedBytes;
}

std::vector<uint8_t> playedBytes() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<uint8_t> bytes;
    for (const Block& block : s.record) {
        bytes.insert(bytes.end(), block.bytes.begin(), block.bytes.end());
    }
    return bytes;
}

unsigned openCount() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.opens;
}

bool waitForBlocks(std::size_t n, std::chrono::milliseconds timeout) {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    // Looks at the record in memory, which grows only while a test has enabled the device. Returns
    // at once when `n` blocks are already there, and false when the time runs out first.
    return s.played.wait_for(lock, timeout, [&] { return s.record.size() >= n; });
}

void reset() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // `enabled` is left as it is: a test can start afresh without switching the device off.
    s.speed = 0.0;
    s.latency = std::chrono::milliseconds(0);
    s.held = false;
    s.jammed = false;
    s.openFailures.clear();
    s.writesUntilFailure = 0;
    s.blocksUntilDisconnect = -1;
    s.record.clear();
    // Goes with the clearing, under one lock. Otherwise a sink that took block 0 before the reset
    // could put its time on the block 0 that another device recorded after it.
    ++s.generation;
    s.recordFile.close();
    s.recordedBytes = 0;
    s.opens = 0;
    // Frees the play() calls waiting in a jam or a hold. Unless stopped, they go on and add their
    // block to the new record.
    s.played.notify_all();
}

}  // namespace virtual_wave
}  // namespace winport
