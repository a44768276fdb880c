// The device layer's contract, checked on the virtual device.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <winport/notes.h>
#include <winport/virtual_wave.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "wave_test_support.h"

namespace vw = winport::virtual_wave;
using namespace winport_test;

namespace {

// Switches the virtual device on for each test and resets it on both sides, so that records,
// counters and injected failures do not carry over. Tests that need another format assign format_
// before they call open(), since the format is read at that moment.
class VirtualWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        vw::reset();
        vw::enable(true);
    }
    void TearDown() override {
        vw::reset();
        vw::enable(false);
    }

    // Uses EXPECT rather than ASSERT because a function that returns a value cannot contain a
    // fatal assertion. After a failed open the test goes on with whatever handle is left in `hwo`,
    // normally null.
    HWAVEOUT open(UINT device = 0) {
        HWAVEOUT hwo = nullptr;
        EXPECT_EQ(openWithLog(&hwo, device, format_, log_), MMSYSERR_NOERROR);
        return hwo;
    }

    WAVEFORMATEX format_ = pcmFormat(44100, 16, 2);
    CallbackLog log_;
};

TEST_F(VirtualWaveTest, PlaysBlocksInOrderAndReportsEachOnceOnTheDeviceThread) {
    // Odd and short lengths included: the device takes blocks as they are.
    Blocks blocks;
    // The empty block matters too: it carries no audio but must still be reported done and
    // recorded in its place.
    for (std::size_t size : {4096, 1000, 1, 4095, 0, 4096}) {
        blocks.push_back(
            std::make_unique<TestBlock>(size, static_cast<uint8_t>(blocks.size() * 7)));
    }
    HWAVEOUT hwo = open();
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, blocks.size()));
    for (auto& block : blocks) {
        // Once done, a block is out of the queue but stays prepared until the caller unprepares
        // it, which is why the unprepare below must succeed.
        EXPECT_EQ(block->header.dwFlags & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED),
                  static_cast<DWORD>(WHDR_DONE | WHDR_PREPARED));
        EXPECT_EQ(waveOutUnprepareHeader(hwo, &block->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);

    std::vector<vw::Block> played = vw::blocks();
    ASSERT_EQ(played.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(played[i].bytes, blocks[i]->data) << "block " << i;
        // 44100 frames of 4 bytes (2 channels of 16 bits) make 176400 bytes per second.
        EXPECT_EQ(played[i].format.nAvgBytesPerSec, 176400u);
    }

    std::vector<Event> events = log_.events();
    // One WOM_DONE for each of the 6 blocks, with WOM_OPEN before and WOM_CLOSE after them: 8
    // events.
    ASSERT_EQ(events.size(), blocks.size() + 2);
    EXPECT_EQ(events.front().message, static_cast<UINT>(WOM_OPEN));
    EXPECT_EQ(events.back().message, static_cast<UINT>(WOM_CLOSE));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(events[i + 1].message, static_cast<UINT>(WOM_DONE));
        // param1 of WOM_DONE is the address of the header given to waveOutWrite, so this checks
        // the order as well as the count.
        EXPECT_EQ(events[i + 1].param1, reinterpret_cast<DWORD_PTR>(&blocks[i]->header));
    }
    for (const Event& e : events) {
        // All messages, open and close included, must come from one thread, and not from the one
        // making the waveOut calls.
        EXPECT_EQ(e.thread, events.front().thread);
        EXPECT_NE(e.thread, std::this_thread::get_id());
    }
}

TEST_F(VirtualWaveTest, ReusedBlockNeedsUnprepareOnlyWhenDone) {
    TestBlock block(100, 1);
    // Holding the device keeps the block in the queue, so the two WAVERR_STILLPLAYING results
    // below do not depend on timing.
    vw::hold(true);
    HWAVEOUT hwo = open();
    ASSERT_EQ(queueBlock(hwo, block), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(hwo, &block.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(hwo, &block.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    vw::hold(false);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, 1));
    ASSERT_EQ(waveOutUnprepareHeader(hwo, &block.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // The header has to be prepared again before each reuse that follows an unprepare. queueBlock
    // does that, so the next call succeeds where the bare write fails.
    EXPECT_EQ(waveOutWrite(hwo, &block.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    ASSERT_EQ(queueBlock(hwo, block), MMSYSERR_NOERROR);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, 2));
    // The refused writes left no trace: only the two accepted ones were played.
    EXPECT_EQ(vw::blockCount(), 2u);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

TEST_F(VirtualWaveTest, CloseWithQueuedBlocksIsRefusedAndResetReturnsThem) {
    Blocks blocks = makeBlocks(3, 4096);
    vw::hold(true);
    HWAVEOUT hwo = open();
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);

    // A refused close leaves the handle open, so the reset and the second close below can still
    // use it.
    EXPECT_EQ(waveOutClose(hwo), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
    // Reset returns only after every block has been given back.
    EXPECT_EQ(log_.count(WOM_DONE), blocks.size());
    for (auto& block : blocks) EXPECT_TRUE(block->header.dwFlags & WHDR_DONE);
    // Blocks handed back by a reset count as done for the caller but were never played.
    EXPECT_EQ(vw::blockCount(), 0u);

    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    EXPECT_EQ(log_.count(WOM_CLOSE), 1u);
    EXPECT_EQ(log_.count(WOM_OPEN), 1u);
    // After a successful close the handle is unknown, whatever state the header is in.
    EXPECT_EQ(waveOutWrite(hwo, &blocks[0]->header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_INVALHANDLE);
}

TEST_F(VirtualWaveTest, DeviceTakesBlocksAgainAfterReset) {
    TestBlock first(64, 0), second(64, 100);
    vw::hold(true);
    HWAVEOUT hwo = open();
    ASSERT_EQ(queueBlock(hwo, first), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
    vw::hold(false);
    ASSERT_EQ(queueBlock(hwo, second), MMSYSERR_NOERROR);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, 2));
    // The block returned by the reset is not replayed once the hold is lifted; only the second one
    // reaches the record.
    ASSERT_EQ(vw::blockCount(), 1u);
    EXPECT_EQ(vw::blocks()[0].bytes, second.data);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

// A device thread stuck inside the sink (a write that never returns) is
// given up: reset and close return, the blocks come back, and when the
// thread is finally let go it touches neither the blocks nor the callback's
// data, which the caller has freed by then.
TEST_F(VirtualWaveTest, StuckDeviceIsGivenUpAndLeftBehindSafely) {
    // On the heap, so that both can be freed below while the device thread is still stuck.
    auto log = std::make_unique<CallbackLog>();
    auto blocks = std::make_unique<Blocks>(makeBlocks(3, 4096));
    vw::jam(true);
    HWAVEOUT hwo = nullptr;
    ASSERT_EQ(openWithLog(&hwo, 0, format_, *log), MMSYSERR_NOERROR);
    ASSERT_EQ(queueAll(hwo, *blocks), MMSYSERR_NOERROR);
    // Waits until the thread really is inside the sink. Without this, the reset could catch it
    // earlier and never meet the stuck write.
    ASSERT_TRUE(waitUntil([] { return vw::jammedDevices() == 1; }));

    EXPECT_EQ(waveOutClose(hwo), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
    EXPECT_EQ(log->count(WOM_DONE), blocks->size());
    for (auto& block : *blocks) EXPECT_TRUE(block->header.dwFlags & WHDR_DONE);
    TestBlock late(16, 0);
    // The device has been given up, so it takes no new blocks even though its handle is still
    // open.
    EXPECT_EQ(queueBlock(hwo, late), MMSYSERR_NODRIVER);
    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    // No WOM_CLOSE arrives here: messages come from the device thread, and that one is stuck. The
    // sink it is using stays alive as well, hence one live device after the close.
    EXPECT_EQ(log->count(WOM_CLOSE), 0u);
    EXPECT_EQ(vw::liveDevices(), 1u);

    // The order is the point of the test: the log and the blocks are gone before the thread is let
    // go, so if it used either of them it would be touching freed memory.
    log.reset();
    blocks.reset();
    vw::jam(false);
    // The sink goes away only once the thread has left it, which takes a moment after the jam
    // ends.
    EXPECT_TRUE(waitUntil([] { return vw::liveDevices() == 0; }));
}

// The position query's own contract: the unit asked for (bytes, frames, or
// bytes in place of a unit the device does not keep), back to 0 at a reset.
struct PositionCase {
    UINT asked;
    UINT answered;
    DWORD expected;  // for 3 blocks of 4096 bytes at 4 bytes per frame
};

class PositionTest : public VirtualWaveTest, public ::testing::WithParamInterface<PositionCase> {};

// Asks three times: before playing, after 3 blocks and after a reset. u.cb is read whatever the
// unit, because the members of `u` share their storage and a frame count sits in the same place.
TEST_P(PositionTest, CountsWhatWasPlayedInTheUnitAnswered) {
    HWAVEOUT hwo = open();
    MMTIME time{};
    time.wType = GetParam().asked;
    ASSERT_EQ(waveOutGetPosition(hwo, &time, sizeof time), MMSYSERR_NOERROR);
    EXPECT_EQ(time.wType, GetParam().answered);
    EXPECT_EQ(time.u.cb, 0u);

    Blocks blocks = makeBlocks(3, 4096);
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, blocks.size()));
    // Set again before each query, since the answer overwrites it. After a first query for TIME_MS
    // it holds TIME_BYTES, and the next query would then ask for bytes.
    time.wType = GetParam().asked;
    ASSERT_EQ(waveOutGetPosition(hwo, &time, sizeof time), MMSYSERR_NOERROR);
    EXPECT_EQ(time.wType, GetParam().answered);
    EXPECT_EQ(time.u.cb, GetParam().expected);

    ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
    time.wType = GetParam().asked;
    ASSERT_EQ(waveOutGetPosition(hwo, &time, sizeof time), MMSYSERR_NOERROR);
    EXPECT_EQ(time.u.cb, 0u);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetPosition(hwo, &time, sizeof time), MMSYSERR_INVALHANDLE);
}

// 12288 bytes at 4 bytes per frame are 3072 frames, or 3 * 1024. The last two cases ask for units
// that are not kept and get bytes instead.
INSTANTIATE_TEST_SUITE_P(Units, PositionTest,
                         ::testing::Values(PositionCase{TIME_BYTES, TIME_BYTES, 3 * 4096},
                                           PositionCase{TIME_SAMPLES, TIME_SAMPLES, 3 * 1024},
                                           PositionCase{TIME_MS, TIME_BYTES, 3 * 4096},
                                           PositionCase{TIME_SMPTE, TIME_BYTES, 3 * 4096}));

TEST_F(VirtualWaveTest, PositionRefusesBadArguments) {
    HWAVEOUT hwo = open();
    MMTIME time{};
    time.wType = TIME_BYTES;
    EXPECT_EQ(waveOutGetPosition(hwo, nullptr, sizeof time), MMSYSERR_INVALPARAM);
    // One byte short of the structure is already too small, since the answer would not fit.
    EXPECT_EQ(waveOutGetPosition(hwo, &time, sizeof time - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetPosition(reinterpret_cast<HWAVEOUT>(0x1234), &time, sizeof time),
              MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

// What the device has taken is not yet heard: with a buffer of its own the
// position trails the blocks taken until their time has come.
TEST_F(VirtualWaveTest, PositionCountsWhatWasHeardNotWhatWasTaken) {
    vw::setSpeed(1.0);
    // With a buffer of one second both blocks can be taken long before the first of their sound is
    // due.
    vw::setLatency(std::chrono::seconds(1));
    format_ = pcmFormat(8000, 16, 1);     // 16000 bytes per second
    Blocks blocks = makeBlocks(2, 8000);  // 2 x 0.5 s: taken at once, into the buffer
    HWAVEOUT hwo = open();
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, blocks.size()));
    MMTIME time{};
    time.wType = TIME_BYTES;
    ASSERT_EQ(waveOutGetPosition(hwo, &time, sizeof time), MMSYSERR_NOERROR);
    // WOM_DONE says that a block was taken, not that it was heard. One second of audio behind one
    // second of latency is fully heard only about two seconds after the start.
    EXPECT_LT(time.u.cb, 16000u);
    EXPECT_EQ(vw::byteCount(), 16000u);
    // The position has to reach the full 16000 bytes in the end, with no further blocks to push it
    // along.
    EXPECT_TRUE(waitUntil([&] {
        return waveOutGetPosition(hwo, &time, sizeof time) == MMSYSERR_NOERROR &&
               time.u.cb == 16000u;
    }));
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

// `failing` is the device id whose next open is refused, `other` one that must open normally.
// WAVE_MAPPER and 0 are separate ids here.
struct OpenFailureCase {
    UINT failing;
    UINT other;
};

class VirtualOpenFailureTest : public VirtualWaveTest,
                               public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(VirtualOpenFailureTest, FailsOnceForThatDeviceOnly) {
    // Good for a single open: the first attempt uses it up, and the same id then opens in the loop
    // below.
    vw::failNextOpen(GetParam().failing, MMSYSERR_ALLOCATED);
    HWAVEOUT hwo = nullptr;
    EXPECT_EQ(openWithLog(&hwo, GetParam().failing, format_, log_), MMSYSERR_ALLOCATED);
    EXPECT_EQ(log_.count(WOM_OPEN), 0u);
    for (UINT device : {GetParam().other, GetParam().failing}) {
        ASSERT_EQ(openWithLog(&hwo, device, format_, log_), MMSYSERR_NOERROR);
        EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    }
    // The refused open is not counted, only the two from the loop.
    EXPECT_EQ(vw::openCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Devices, VirtualOpenFailureTest,
                         ::testing::Values(OpenFailureCase{0, WAVE_MAPPER},
                                           OpenFailureCase{WAVE_MAPPER, 0}));

TEST_F(VirtualWaveTest, FailedWriteQueuesNothingAndTheNextOneWorks) {
    Blocks blocks = makeBlocks(4, 32);
    // Writes are counted from 1, so this refuses the third block and leaves the first two and the
    // fourth alone.
    vw::failWrite(3, MMSYSERR_NOMEM);
    HWAVEOUT hwo = open();
    std::vector<MMRESULT> results;
    for (auto& block : blocks) results.push_back(queueBlock(hwo, *block));
    // The plain zeros stand for MMSYSERR_NOERROR.
    EXPECT_EQ(results, (std::vector<MMRESULT>{0, 0, MMSYSERR_NOMEM, 0}));
    // A refused block must not look queued, or its owner would wait for a WOM_DONE that never
    // comes.
    EXPECT_FALSE(blocks[2]->header.dwFlags & WHDR_INQUEUE);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, 3));
    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    EXPECT_EQ(log_.count(WOM_DONE), 3u);
    std::vector<vw::Block> played = vw::blocks();
    ASSERT_EQ(played.size(), 3u);
    // Third in the record is the fourth block written: the refused one leaves no gap.
    EXPECT_EQ(played[2].bytes, blocks[3]->data);
}

TEST_F(VirtualWaveTest, VanishedDeviceGivesEveryBlockBackAndRefusesWrites) {
    Blocks blocks = makeBlocks(5, 4096);
    // Held until all five blocks are queued and the disconnection is set, so that exactly two are
    // played and three are still waiting when the device goes.
    vw::hold(true);
    HWAVEOUT hwo = open();
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);
    vw::disconnectAfter(2);
    vw::hold(false);
    // All five come back, the three unplayed ones too, without a reset from the caller.
    ASSERT_TRUE(log_.waitFor(WOM_DONE, blocks.size()));
    EXPECT_EQ(vw::blockCount(), 2u);
    TestBlock late(16, 0);
    EXPECT_EQ(queueBlock(hwo, late), MMSYSERR_NODRIVER);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    // Unlike the stuck device, a vanished one still has a working thread, so WOM_CLOSE is
    // delivered.
    EXPECT_EQ(log_.count(WOM_CLOSE), 1u);
}

TEST_F(VirtualWaveTest, PacedDeviceDoesNotTakeASecondOfAudioAtOnce) {
    // Speed 1.0 plays in real time, so the 16000 bytes queued below need about a second and cannot
    // all be done right after queueing.
    vw::setSpeed(1.0);
    format_ = pcmFormat(8000, 16, 1);
    Blocks blocks = makeBlocks(40, 400);  // one second
    HWAVEOUT hwo = open();
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);
    EXPECT_LT(log_.count(WOM_DONE), blocks.size());
    ASSERT_TRUE(log_.waitFor(WOM_DONE, blocks.size()));
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

// The callback may not wait for its own thread.
TEST_F(VirtualWaveTest, CloseFromTheCallbackIsRefused) {
    // Carries the results from the device thread to the test. Both start as MMSYSERR_NOERROR, so a
    // result that was never stored cannot pass for the refusal expected below.
    struct Probe {
        std::mutex mutex;
        std::condition_variable done;
        bool called = false;
        MMRESULT closeResult = MMSYSERR_NOERROR;
        MMRESULT resetResult = MMSYSERR_NOERROR;
        static void CALLBACK proc(HWAVEOUT hwo, UINT message, DWORD_PTR instance, DWORD_PTR,
                                  DWORD_PTR) {
            // WOM_OPEN and WOM_CLOSE reach this function too. Acting on WOM_DONE alone means the
            // probe runs once, for the one block queued.
            if (message != WOM_DONE) return;
            auto* probe = reinterpret_cast<Probe*>(instance);
            MMRESULT closed = waveOutClose(hwo);
            MMRESULT reset = waveOutReset(hwo);
            // Taken only after both waveOut calls have returned, so the lock is not held while the
            // device layer runs.
            std::lock_guard<std::mutex> lock(probe->mutex);
            probe->closeResult = closed;
            probe->resetResult = reset;
            probe->called = true;
            probe->done.notify_all();
        }
    } probe;
    HWAVEOUT hwo = nullptr;
    ASSERT_EQ(waveOutOpen(&hwo, 0, &format_, reinterpret_cast<DWORD_PTR>(&Probe::proc),
                          reinterpret_cast<DWORD_PTR>(&probe), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    TestBlock block(16, 0);
    ASSERT_EQ(queueBlock(hwo, block), MMSYSERR_NOERROR);
    {
        std::unique_lock<std::mutex> lock(probe.mutex);
        // The predicate covers a callback that ran before this wait began, since a notification
        // sent earlier would be lost. The 10 seconds only bound a failing run.
        ASSERT_TRUE(
            probe.done.wait_for(lock, std::chrono::seconds(10), [&] { return probe.called; }));
    }
    EXPECT_EQ(probe.closeResult, MMSYSERR_HANDLEBUSY);
    EXPECT_EQ(probe.resetResult, MMSYSERR_HANDLEBUSY);
    // The refused calls changed nothing: the handle is still open, and the same close succeeds
    // from the test's own thread.
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

// Notes the device layer writes, caught for the test that runs.
class NoteCatcher {
public:
    // Hands out `this` as the context, so the catcher has to stay where it is until the destructor
    // takes the sink out again.
    NoteCatcher() { winport::setNoteSink(&NoteCatcher::take, this); }
    ~NoteCatcher() { winport::setNoteSink(nullptr, nullptr); }
    // Returns a copy made under the lock, because a note may arrive from another thread while the
    // test looks at the list.
    std::vector<std::string> notes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return notes_;
    }

private:
    // Static because the sink is a plain function pointer; the object comes back through
    // `context`.
    static void take(const char* line, void* context) {
        auto* self = static_cast<NoteCatcher*>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->notes_.push_back(line);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> notes_;
};

// Sets (or, for null, removes) an environment variable for one test.
class ScopedVariable {
public:
    // Keeps only the pointer to the name, which therefore has to outlive this object. The callers
    // here pass string literals.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Leaves the variable unset, whatever it held before.
    ~ScopedVariable() { ::unsetenv(name_); }

private:
    const char* name_;
};

// A null speed or latency means the variable is not set at all, while "" means set but empty; the
// table below expects the defaults and no note for either.
struct EnvironmentCase {
    const char* speed;
    const char* latency;
    double expectedSpeed;
    int expectedLatencyMs;
    // The variables named in notes, in order.
    std::vector<std::string> complaints;
};

class EnvironmentTest : public VirtualWaveTest,
                        public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(EnvironmentTest, TakesTheSettingsAndNamesWhatItCannotRead) {
    const EnvironmentCase& c = GetParam();
    // In place before readEnvironment(), which is where the notes are written.
    NoteCatcher catcher;
    ScopedVariable speed("ORX_WAVEOUT_SPEED", c.speed);
    ScopedVariable latency("ORX_WAVEOUT_LATENCY_MS", c.latency);
    vw::readEnvironment();
    EXPECT_DOUBLE_EQ(vw::speed(), c.expectedSpeed);
    EXPECT_EQ(vw::latency().count(), c.expectedLatencyMs);
    const std::vector<std::string> notes = catcher.notes();
    ASSERT_EQ(notes.size(), c.complaints.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_NE(notes[i].find(c.complaints[i]), std::string::npos) << notes[i];
        // Each note also has to say which value is used instead.
        EXPECT_NE(notes[i].find("using"), std::string::npos) << notes[i];
    }
    // The device still opens and plays.
    HWAVEOUT hwo = open();
    TestBlock block(64, 1);
    ASSERT_EQ(queueBlock(hwo, block), MMSYSERR_NOERROR);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, 1));
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

// Each variable is judged by itself: with "2" and "-5" the speed is taken and only the latency
// falls back to 0. Spaces around a number are fine and " 12.4 " becomes 12 ms, but trailing
// letters, negative latencies, nan, inf and numbers too large for a double (1e400) are refused
// with a note.
INSTANTIATE_TEST_SUITE_P(
    Values, EnvironmentTest,
    ::testing::Values(
        EnvironmentCase{"1", "250", 1.0, 250, {}}, EnvironmentCase{"0.5", " 12.4 ", 0.5, 12, {}},
        EnvironmentCase{nullptr, nullptr, 0.0, 0, {}}, EnvironmentCase{"", "", 0.0, 0, {}},
        EnvironmentCase{"fast", "250", 0.0, 250, {"ORX_WAVEOUT_SPEED=\"fast\""}},
        EnvironmentCase{"2", "-5", 2.0, 0, {"ORX_WAVEOUT_LATENCY_MS=\"-5\""}},
        EnvironmentCase{"1x", "1e400", 0.0, 0, {"ORX_WAVEOUT_SPEED", "ORX_WAVEOUT_LATENCY_MS"}},
        EnvironmentCase{"nan", "inf", 0.0, 0, {"ORX_WAVEOUT_SPEED", "ORX_WAVEOUT_LATENCY_MS"}}));

// A file that cannot be opened reads as an empty string, so it shows up as a mismatch in the
// comparison.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Same unit and clock as the first column of the block list, so the two can be compared exactly.
int64_t nanoseconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Of the recorded blocks, the bytes the listener has heard at `at`.
uint64_t heardBytesAt(const std::vector<vw::Block>& record,
                      std::chrono::steady_clock::time_point at) {
    uint64_t heard = 0;
    for (const vw::Block& b : record) {
        // A default time point means that no hearing time is recorded. Such blocks, and those
        // whose time is still to come, add nothing.
        if (b.heardFrom == std::chrono::steady_clock::time_point() || b.heardFrom > at) continue;
        const double seconds = std::chrono::duration<double>(at - b.heardFrom).count();
        // Time since the block began, turned into bytes and capped at its size. For 800 bytes at
        // 16000 bytes per second, 20 ms give 320; 100 ms would give 1600 and count as 800.
        heard += std::min<uint64_t>(b.bytes.size(),
                                    static_cast<uint64_t>(seconds * b.format.nAvgBytesPerSec));
    }
    return heard;
}

// The record says when each block is heard: back to back from the start,
// `latency` after the device took it, and the device's position is what that
// record says was heard. The files on disk hold the same.
TEST_F(VirtualWaveTest, RecordsWhenEachBlockIsHeardAndWritesItToDisk) {
    const std::string path = ::testing::TempDir() + "virtual_record.raw";
    // Set before the device opens, so that the file holds the playback from its first block.
    ASSERT_TRUE(vw::recordTo(path));
    vw::setSpeed(1.0);
    vw::setLatency(std::chrono::milliseconds(100));
    format_ = pcmFormat(8000, 16, 1);     // 16000 bytes per second
    Blocks blocks = makeBlocks(12, 800);  // 50 ms each
    const auto before = std::chrono::steady_clock::now();
    HWAVEOUT hwo = open();
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);
    MMTIME time{};
    int positionChecks = 0;
    while (log_.count(WOM_DONE) < blocks.size()) {
        // The position is queried between two clock readings, so it must lie between what the
        // record says was heard at the first and at the second. That holds however long the query
        // takes.
        const auto early = std::chrono::steady_clock::now();
        time.wType = TIME_BYTES;
        ASSERT_EQ(waveOutGetPosition(hwo, &time, sizeof time), MMSYSERR_NOERROR);
        const auto late = std::chrono::steady_clock::now();
        const std::vector<vw::Block> record = vw::blocks();
        // One sample of rounding either way.
        EXPECT_GE(time.u.cb + 2, heardBytesAt(record, early));
        // The 2 bytes are one 16-bit mono sample. They are added to the smaller side rather than
        // subtracted from the larger, since these unsigned numbers would wrap below 0.
        EXPECT_LE(time.u.cb, heardBytesAt(record, late) + 2);
        ++positionChecks;
        // Waits for one more block but at most 20 ms, so the position is also checked between
        // blocks. The result is ignored because the loop condition counts again.
        log_.waitFor(WOM_DONE, log_.count(WOM_DONE) + 1, std::chrono::milliseconds(20));
    }
    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    // Guards against a loop that never ran and so checked nothing.
    EXPECT_GT(positionChecks, 0);

    const std::vector<vw::Block> record = vw::blocks();
    ASSERT_EQ(record.size(), blocks.size());
    EXPECT_GE(record[0].heardFrom, before);
    for (std::size_t i = 1; i < record.size(); ++i) {
        using Ms = std::chrono::duration<double, std::milli>;
        const double gapMs = Ms(record[i].heardFrom - record[i - 1].heardFrom).count();
        // 800 bytes at 16000 per second last 50 ms. The tight limit works because hearing times
        // follow from the audio before them, not from when the thread happened to wake.
        EXPECT_NEAR(gapMs, 50.0, 0.01) << "block " << i;
    }

    std::string joined;
    for (const auto& b : blocks) joined.append(b->data.begin(), b->data.end());
    EXPECT_EQ(fileText(path), joined);
    std::istringstream list(fileText(path + vw::kBlockListSuffix));
    std::string line;
    std::size_t index = 0;
    uint64_t offset = 0;
    while (std::getline(list, line)) {
        // Lines starting with # are remarks in the block list, not blocks.
        if (line.empty() || line[0] == '#') continue;
        ASSERT_LT(index, record.size());
        long long heardNs = 0;
        unsigned long long at = 0, size = 0;
        unsigned rate = 0, channels = 0, bits = 0;
        // One line per block: hearing time in nanoseconds, offset in the raw file, size in bytes,
        // then rate, channels and bits.
        ASSERT_EQ(std::sscanf(line.c_str(), "%lld %llu %llu %u %u %u", &heardNs, &at, &size, &rate,
                              &channels, &bits),
                  6)
            << line;
        EXPECT_EQ(heardNs, nanoseconds(record[index].heardFrom));
        // Offsets are the running sum of the sizes: 0, 800, 1600 and so on up to 8800 for the
        // twelfth block.
        EXPECT_EQ(at, offset);
        EXPECT_EQ(size, 800u);
        EXPECT_EQ(rate, 8000u);
        EXPECT_EQ(channels, 1u);
        EXPECT_EQ(bits, 16u);
        offset += size;
        ++index;
    }
    // Catches a list that is too short; one that is too long already fails inside the loop.
    EXPECT_EQ(index, record.size());
}

// A program run on the device from its environment plays for hours: what it
// plays goes to the record file, not into memory.
TEST_F(VirtualWaveTest, ProgramSelectingTheDeviceByItsEnvironmentRecordsToDiskOnly) {
    // SetUp switched the device on by call; here the environment has to be what selects it.
    vw::enable(false);
    const std::string path = ::testing::TempDir() + "environment_record.raw";
    ScopedVariable device("ORX_WAVEOUT_DEVICE", "virtual");
    ScopedVariable record("ORX_WAVEOUT_RECORD", path.c_str());
    // Called by hand because the variables were set only just above.
    vw::readEnvironment();
    Blocks blocks = makeBlocks(3, 1000);
    HWAVEOUT hwo = open();
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, blocks.size()));
    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    // No blocks are kept in memory, yet the byte counter still sees all 3000 bytes.
    EXPECT_EQ(vw::blockCount(), 0u);
    EXPECT_EQ(vw::byteCount(), 3000u);
    std::string joined;
    for (const auto& b : blocks) joined.append(b->data.begin(), b->data.end());
    EXPECT_EQ(fileText(path), joined);
}

TEST_F(VirtualWaveTest, UnwritableRecordFileIsNotedAndThePlayingGoesOn) {
    NoteCatcher catcher;
    // The folders do not exist, so the file cannot be created.
    const std::string path = ::testing::TempDir() + "no/such/folder/record.raw";
    EXPECT_FALSE(vw::recordTo(path));
    ASSERT_EQ(catcher.notes().size(), 1u);
    EXPECT_NE(catcher.notes()[0].find(path), std::string::npos) << catcher.notes()[0];
    HWAVEOUT hwo = open();
    TestBlock block(64, 1);
    ASSERT_EQ(queueBlock(hwo, block), MMSYSERR_NOERROR);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, 1));
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    // With no record file, the block is still kept in memory as usual.
    EXPECT_EQ(vw::blockCount(), 1u);
}

}  // namespace
