// Waveform-audio input on a capture PCM the test feeds: ALSA's file plugin
// reading a raw signal (capture_feed.conf), paced by the layer.
#include <gtest/gtest.h>
#include <unistd.h>
#include <winport/mmsystem.h>
#include <winport/wave_in_faults.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "capture_feed.h"
#include "wave_test_support.h"

using winport_test::pcmFormat;
using winport_test::waitUntil;

namespace {

constexpr DWORD kRate = 48000;

// Buffers the device returned, in order, as the callback reported them.
class InputLog {
public:
    // Static because the API takes a plain function pointer; the log comes back through the
    // instance value. For WIM_DATA param1 is the returned header. Waiters are woken on every
    // message, and next() checks for itself whether a buffer is there.
    static void CALLBACK proc(HWAVEIN, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                              DWORD_PTR) {
        auto* log = reinterpret_cast<InputLog*>(instance);
        std::lock_guard<std::mutex> lock(log->mutex_);
        if (message == WIM_DATA) log->done_.push_back(reinterpret_cast<WAVEHDR*>(param1));
        if (message == WIM_OPEN) ++log->opens_;
        if (message == WIM_CLOSE) ++log->closes_;
        log->changed_.notify_all();
    }
    // The device keeps this address for its callbacks, so the log must outlive the open handle.
    DWORD_PTR instance() { return reinterpret_cast<DWORD_PTR>(this); }

    // The next returned buffer, or null after the deadline.
    WAVEHDR* next(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
        // The condition is tested before any waiting, so a deadline of 0 takes a buffer that is
        // already there or returns null at once. The tests use that to drain the log.
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, deadline, [&] { return !done_.empty(); })) return nullptr;
        WAVEHDR* header = done_.front();
        done_.pop_front();
        return header;
    }
    std::size_t pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return done_.size();
    }
    int opens() {
        std::lock_guard<std::mutex> lock(mutex_);
        return opens_;
    }
    int closes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return closes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<WAVEHDR*> done_;
    int opens_ = 0;
    int closes_ = 0;
};

// The header points into data, and the device is given the header's address, so a Buffer must
// neither move nor be resized while it is queued.
struct Buffer {
    explicit Buffer(std::size_t bytes) : data(bytes) {
        header.lpData = reinterpret_cast<LPSTR>(data.data());
        header.dwBufferLength = static_cast<DWORD>(bytes);
    }
    std::vector<uint8_t> data;
    WAVEHDR header{};
};

class WaveInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side from overwriting each other's
        // signal.
        signalFile_ = ::testing::TempDir() + "wavein_" + std::to_string(getpid()) + ".raw";
        // Sample i holds i (mod 2^15): any lost, doubled or moved sample shows.
        signal_.resize(kRate * 4);
        for (std::size_t i = 0; i < signal_.size(); ++i) {
            // The wrap keeps values within int16_t: sample 32767 holds 32767, sample 32768 holds 0
            // again.
            signal_[i] = static_cast<int16_t>(i % 32768);
        }
        ASSERT_TRUE(capture_feed::writeRaw(signalFile_, signal_));
        // Must be set before a test lists or opens devices, since it names the capture device they
        // are to find.
        setenv("ORX_WAVEIN_DEVICE", capture_feed::deviceFor(signalFile_).c_str(), 1);
    }
    void TearDown() override {
        // A fault armed by one test would otherwise still be in force for the next one in this
        // process.
        winport::wave_in_faults::clear();
        unsetenv("ORX_WAVEIN_DEVICE");
        std::remove(signalFile_.c_str());
    }

    MMRESULT open(HWAVEIN* hwi, const WAVEFORMATEX& format) {
        return waveInOpen(hwi, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&InputLog::proc),
                          log_.instance(), CALLBACK_FUNCTION);
    }
    // For a buffer's first use. Once prepared, a returned buffer goes back with waveInAddBuffer
    // alone, as the recording loop below does.
    static MMRESULT add(HWAVEIN hwi, Buffer& buffer) {
        MMRESULT result = waveInPrepareHeader(hwi, &buffer.header, sizeof(WAVEHDR));
        if (result != MMSYSERR_NOERROR) return result;
        return waveInAddBuffer(hwi, &buffer.header, sizeof(WAVEHDR));
    }
    static uint64_t positionOf(HWAVEIN hwi) {
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ(waveInGetPosition(hwi, &time, sizeof(time)), MMSYSERR_NOERROR);
        return time.u.sample;
    }
    // The recorded samples of a returned buffer appended to `into`.
    static void collect(const WAVEHDR* header, std::vector<int16_t>& into) {
        const auto* samples = reinterpret_cast<const int16_t*>(header->lpData);
        // dwBytesRecorded counts bytes, so 2000 of them append 1000 samples; a buffer returned
        // empty appends nothing.
        into.insert(into.end(), samples, samples + header->dwBytesRecorded / sizeof(int16_t));
    }

    std::string signalFile_;
    std::vector<int16_t> signal_;
    InputLog log_;
};

TEST_F(WaveInTest, ListsTheNamedDeviceAfterTheDefaultOne) {
    EXPECT_EQ(waveInGetNumDevs(), 1u);
    WAVEINCAPSA caps{};
    ASSERT_EQ(waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Default device");
    ASSERT_EQ(waveInGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    // szPname has room for MAXPNAMELEN characters including the terminator, so a longer device
    // name is expected cut to one less.
    EXPECT_EQ(std::string(caps.szPname),
              capture_feed::deviceFor(signalFile_).substr(0, MAXPNAMELEN - 1));
    EXPECT_TRUE(caps.dwFormats & WAVE_FORMAT_48M16);
    EXPECT_EQ(waveInGetDevCapsA(1, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
}

TEST_F(WaveInTest, RefusesWhatWindowsRefuses) {
    WAVEFORMATEX bad = pcmFormat(kRate, 16, 1);
    // 16-bit mono takes 2 bytes per block, so 3 contradicts the other fields.
    bad.nBlockAlign = 3;
    HWAVEIN hwi = nullptr;
    EXPECT_EQ(open(&hwi, bad), WAVERR_BADFORMAT);
    // Device 5 does not exist either, but the format is judged first. The next call has a good
    // format and so gets as far as the device id.
    EXPECT_EQ(waveInOpen(&hwi, 5, &bad, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    const WAVEFORMATEX format = pcmFormat(kRate, 16, 1);
    EXPECT_EQ(waveInOpen(&hwi, 1, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveInOpen(nullptr, 0, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);

    ASSERT_EQ(open(&hwi, format), MMSYSERR_NOERROR);
    Buffer buffer(9600);
    EXPECT_EQ(waveInAddBuffer(hwi, &buffer.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    ASSERT_EQ(add(hwi, buffer), MMSYSERR_NOERROR);
    // While the device holds the buffer, it can be neither unprepared nor the device closed; the
    // reset hands it back and lifts both refusals.
    EXPECT_EQ(waveInUnprepareHeader(hwi, &buffer.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInClose(hwi), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInReset(hwi), MMSYSERR_NOERROR);
    ASSERT_EQ(log_.next(), &buffer.header);
    EXPECT_EQ(buffer.header.dwBytesRecorded, 0u);  // never started
    EXPECT_TRUE(buffer.header.dwFlags & WHDR_DONE);
    EXPECT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
    EXPECT_EQ(log_.opens(), 1);
    // Read without waiting, so the close message must have been logged by the time waveInClose
    // returned.
    EXPECT_EQ(log_.closes(), 1);
    EXPECT_EQ(waveInStart(hwi), MMSYSERR_INVALHANDLE);
}

// Buffers cycled as a recorder cycles them: each one back is added again.
TEST_F(WaveInTest, DeliversEverySampleInOrderUpToTheStop) {
    const WAVEFORMATEX format = pcmFormat(kRate, 16, 1);
    HWAVEIN hwi = nullptr;
    ASSERT_EQ(open(&hwi, format), MMSYSERR_NOERROR);
    std::vector<std::unique_ptr<Buffer>> buffers;
    for (int i = 0; i < 4; ++i) {
        // Sizes of 1000, 1002, 1004 and 1006 bytes hold 500 to 503 samples, so buffer ends keep
        // shifting against the device's periods.
        buffers.push_back(std::make_unique<Buffer>(1000 + 2 * i));  // not all whole periods
        ASSERT_EQ(add(hwi, *buffers.back()), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    std::vector<int16_t> recorded;
    // Half a second, 24000 samples, well within the four seconds of signal.
    while (recorded.size() < kRate / 2) {
        WAVEHDR* header = log_.next();
        ASSERT_NE(header, nullptr);
        // While recording runs, a buffer comes back only when it is full.
        EXPECT_EQ(header->dwBytesRecorded, header->dwBufferLength);
        collect(header, recorded);
        ASSERT_EQ(waveInAddBuffer(hwi, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStop(hwi), MMSYSERR_NOERROR);
    // Taken after the stop, when the position no longer moves. The partly filled buffer must
    // already be in the log by then, because the drain below does not wait; its samples make the
    // total equal the position.
    const uint64_t captured = positionOf(hwi);
    while (WAVEHDR* header = log_.next(std::chrono::milliseconds(0))) collect(header, recorded);
    EXPECT_EQ(recorded.size(), captured);
    // Keeps std::equal from reading past the end of signal_.
    ASSERT_LE(recorded.size(), signal_.size());
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), signal_.begin()));
    // The empty buffers stayed queued; the reset gives them back.
    ASSERT_EQ(waveInReset(hwi), MMSYSERR_NOERROR);
    while (WAVEHDR* header = log_.next(std::chrono::milliseconds(0))) {
        EXPECT_EQ(header->dwBytesRecorded, 0u);
    }
    EXPECT_EQ(positionOf(hwi), 0u);
    EXPECT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
}

// A device with no clock of its own counts frame n as captured n / rate
// seconds after waveInStart, and delivers nothing before its time.
TEST_F(WaveInTest, PacedDeviceCapturesInRealTime) {
    const WAVEFORMATEX format = pcmFormat(kRate, 16, 1);
    HWAVEIN hwi = nullptr;
    ASSERT_EQ(open(&hwi, format), MMSYSERR_NOERROR);
    // 19200 bytes of 16-bit mono are 9600 frames, and 9600 / 48000 is 0.2 s.
    Buffer buffer(kRate * 2 / 5);  // 200 ms
    ASSERT_EQ(add(hwi, buffer), MMSYSERR_NOERROR);
    // The true start lies somewhere between `before` and `after`, so bounds built on these two
    // hold however long the call itself takes.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    const auto after = std::chrono::steady_clock::now();
    ASSERT_EQ(log_.next(), &buffer.header);
    const auto back = std::chrono::steady_clock::now();
    EXPECT_GE(back - before, std::chrono::milliseconds(200));
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // The only buffer is already back, so the position has to go on counting with none queued.
        const uint64_t frames = positionOf(hwi);
        const auto t1 = std::chrono::steady_clock::now();
        // When the device says frame `frames` was captured, measured from the start.
        const double at = static_cast<double>(frames) / kRate;
        // t1 - before is at least the real time since the start and t0 - after at most that, so a
        // delay of this thread cannot fail either check. The extra 1 / kRate is there because the
        // position counts whole frames: 9600 stays true from 0.2 s until frame 9601 is due.
        EXPECT_GE(std::chrono::duration<double>(t1 - before).count(), at);
        EXPECT_LE(std::chrono::duration<double>(t0 - after).count(), at + 1.0 / kRate);
    }
    ASSERT_EQ(waveInReset(hwi), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
}

TEST_F(WaveInTest, VanishedDeviceReturnsWhatItHeldAndFailsLaterCalls) {
    const WAVEFORMATEX format = pcmFormat(kRate, 16, 1);
    HWAVEIN hwi = nullptr;
    ASSERT_EQ(open(&hwi, format), MMSYSERR_NOERROR);
    Buffer first(4000), second(4000), third(4000);
    for (Buffer* b : {&first, &second, &third}) ASSERT_EQ(add(hwi, *b), MMSYSERR_NOERROR);
    // Armed before the start so that it takes effect at a known point: 6000 bytes fill the first
    // buffer with 4000, leave 2000 in the second and nothing in the third.
    winport::wave_in_faults::disconnectAfter(6000);
    ASSERT_EQ(waveInStart(hwi), MMSYSERR_NOERROR);
    std::vector<int16_t> recorded;
    for (Buffer* b : {&first, &second, &third}) {
        // Even the buffer that received nothing must come back, and in the order added.
        ASSERT_EQ(log_.next(), &b->header);
        collect(&b->header, recorded);
    }
    EXPECT_EQ(first.header.dwBytesRecorded, 4000u);
    EXPECT_EQ(second.header.dwBytesRecorded, 2000u);
    EXPECT_EQ(third.header.dwBytesRecorded, 0u);
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), signal_.begin()));
    // Adding and starting fail once the device is gone, but closing still succeeds, so the caller
    // can give up the handle.
    EXPECT_EQ(waveInAddBuffer(hwi, &first.header, sizeof(WAVEHDR)), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveInStart(hwi), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveInClose(hwi), MMSYSERR_NOERROR);
}

}  // namespace
