// CWaveOut on the virtual device: the format, blocks as written, the ring,
// the drain on close and the error paths.
#include "wave_out.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>

#include "pcm_test_support.h"

namespace {

using namespace pcmtest;

// Each test drives one wave-out object through open, write and close, then compares what the
// virtual device recorded with what was written. Checks on played blocks come after Close, because
// Close drains the queue and the record is complete only then. The object is a member, so it is
// built before SetUp and destroyed after TearDown, which has by then released any hold.
class CWaveOutTest : public VirtualDeviceTest {
protected:
    // Block size in bytes, then block count: the index and free-block checks below rest on a ring
    // of five.
    CWaveOut out_{4096, 5};
};

TEST_F(CWaveOutTest, ConstructionLeavesEverythingClosed) {
    EXPECT_EQ(out_.Current(), -1);
    EXPECT_FALSE(out_.IsOpened());
    EXPECT_EQ(out_.BlockSize(), 4096);
    EXPECT_EQ(out_.BlockCount(), 5);
    EXPECT_EQ(out_.FreeBlocks(), 5);
    EXPECT_EQ(out_.CloseIfOpen(), 0);
}

TEST_F(CWaveOutTest, OpenFillsThePcmFormat) {
    ASSERT_EQ(out_.Open(44100, 16, 2), 0);
    const WAVEFORMATEX& f = out_.Format();
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    // 2 channels of 16 bits are 4 bytes a frame, and 44100 frames a second make 176400 bytes.
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(f.cbSize, 0);
    EXPECT_EQ(out_.Current(), 0);
    EXPECT_TRUE(out_.IsOpened());
}

TEST_F(CWaveOutTest, CallbackReportsOpenAndClose) {
    // The capture starts before Open because the device thread may write its open note at any
    // moment from then on.
    testing::internal::CaptureStderr();
    ASSERT_EQ(out_.Open(44100, 16, 2), 0);
    out_.Close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[waveout] opened\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[waveout] closed, inst="), std::string::npos) << err;
    EXPECT_FALSE(out_.IsOpened());
}

TEST_F(CWaveOutTest, ZeroBytesQueueNothing) {
    ASSERT_EQ(out_.Open(44100, 16, 2), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(out_.Write(nullptr, 0));
    // The open note may land in this capture, so the device's own lines are filtered out before
    // the exact comparison.
    EXPECT_EQ(without_device_notes(testing::internal::GetCapturedStderr()),
              "[audio wav] --> buffer size=0\n");
    EXPECT_EQ(out_.Current(), 0);
    EXPECT_EQ(out_.FreeBlocks(), 5);
    out_.Close();
    // Counted after the drain, so a block queued by mistake would have been played and would show
    // here.
    EXPECT_EQ(vw::blockCount(), 0u);
}

TEST_F(CWaveOutTest, ShortWriteQueuesExactlyThoseBytes) {
    ASSERT_EQ(out_.Open(44100, 16, 2), 0);
    const auto data = pattern(1000, 1);
    ASSERT_TRUE(out_.Write(data.data(), 1000));
    out_.Close();
    auto blocks = vw::blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].bytes, as_bytes(data));
    EXPECT_EQ(blocks[0].format.nAvgBytesPerSec, 176400u);
}

TEST_F(CWaveOutTest, SixthWriteReusesTheFirstBlock) {
    ASSERT_EQ(out_.Open(44100, 16, 2), 0);
    std::vector<std::vector<uint8_t>> written;
    for (int i = 0; i < 6; ++i) {
        // Each length differs, from 4096 down to 4091, so a header's length tells which write it
        // holds.
        const auto data = pattern(4096 - i, i);
        ASSERT_TRUE(out_.Write(data.data(), int(data.size())));
        written.push_back(as_bytes(data));
    }
    // Six writes on five blocks wrap around: 6 mod 5 = 1.
    EXPECT_EQ(out_.Current(), 1);
    EXPECT_EQ(out_.Header(0).dwBufferLength, 4091u);  // block 0 now carries write 6
    out_.Close();
    std::vector<std::vector<uint8_t>> played;
    for (auto& block : vw::blocks()) played.push_back(block.bytes);
    EXPECT_EQ(played, written);
    // Close must unprepare each header, including the one used twice.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(out_.Header(i).dwFlags & WHDR_PREPARED);
}

TEST_F(CWaveOutTest, CloseWaitsForEveryQueuedBlock) {
    ASSERT_EQ(out_.Open(44100, 16, 2), 0);
    // Without the hold, a block of 4096 bytes lasts about 23 ms in real time and little more than
    // 1 ms at speed 20, so blocks would come back while the test is still counting.
    vw::hold(true);
    const auto data = pattern(4096, 2);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(out_.Write(data.data(), 4096));
    EXPECT_EQ(out_.FreeBlocks(), 1);

    auto closing = std::async(std::launch::async, [&] { return out_.Close(); });
    // Four blocks would play in about 5 ms at speed 20, so a Close still waiting after 50 ms is
    // waiting for the held device.
    EXPECT_EQ(closing.wait_for(50ms), std::future_status::timeout);
    vw::hold(false);
    ASSERT_EQ(closing.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(closing.get(), 0);
    EXPECT_EQ(vw::blockCount(), 4u);
    EXPECT_EQ(out_.FreeBlocks(), 5);
}

// A device that keeps every block (held here, stuck in a write in life)
// neither keeps a waiting write nor a close waiting for long.
TEST_F(CWaveOutTest, CancelledWriteReturnsWhileTheDeviceKeepsEveryBlock) {
    ASSERT_EQ(out_.Open(44100, 16, 2), 0);
    vw::hold(true);
    const auto data = pattern(4096, 2);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(out_.Write(data.data(), 4096));
    auto fifth = std::async(std::launch::async, [&] { return out_.Write(data.data(), 4096); });
    // With four blocks held, the fifth write does not return, although one block was still free
    // before it.
    EXPECT_EQ(fifth.wait_for(50ms), std::future_status::timeout);
    out_.CancelWrites();
    ASSERT_EQ(fifth.wait_for(kDeadline), std::future_status::ready);
    // Cancelling ends the wait, not the write's success: the call still reports true.
    EXPECT_TRUE(fifth.get());

    EXPECT_EQ(out_.Close(), 0);  // gives up waiting and resets the device
    EXPECT_EQ(out_.FreeBlocks(), 5);
    // Blocks handed back by the reset do not count as played.
    EXPECT_EQ(vw::blockCount(), 0u);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(out_.Header(i).dwFlags & WHDR_PREPARED);
}

TEST_F(CWaveOutTest, FallsBackToTheMapperSilently) {
    vw::failNextOpen(0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(out_.Open(44100, 16, 2), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.find("Failed"), std::string::npos) << err;
    EXPECT_TRUE(out_.IsOpened());
    // The refused attempt on device 0 is not counted, only the open that succeeded.
    EXPECT_EQ(vw::openCount(), 1u);
}

TEST_F(CWaveOutTest, OpenFailsWhenNeitherDeviceOpens) {
    vw::failNextOpen(0);
    vw::failNextOpen(WAVE_MAPPER, MMSYSERR_ALLOCATED);
    char text[255];
    // The expected message takes its text from the same API, so the test does not depend on the
    // wording.
    waveOutGetErrorTextA(MMSYSERR_ALLOCATED, text, sizeof(text));

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(out_.Open(44100, 16, 2), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CWaveOut::Open - Failed !\n");
    // Standard error is searched, not compared whole, since device notes may be mixed in.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  std::string("CWaveOut::Open - Failed, err=4, ") + text + "\n"),
              std::string::npos);
    EXPECT_FALSE(out_.IsOpened());
    EXPECT_EQ(out_.CloseIfOpen(), 0);
}

TEST_F(CWaveOutTest, FailedWriteKeepsTheBlockForTheNextWrite) {
    ASSERT_EQ(out_.Open(44100, 16, 2), 0);
    const auto first = pattern(100, 3), second = pattern(200, 4);
    vw::failWrite(1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(out_.Write(first.data(), 100));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[audio wav] write failed, err=6, "),
              std::string::npos);
    // A failed write neither advances the ring nor uses up a block, so the next write goes into
    // block 0.
    EXPECT_EQ(out_.Current(), 0);
    EXPECT_EQ(out_.FreeBlocks(), 5);

    ASSERT_TRUE(out_.Write(second.data(), 200));
    EXPECT_EQ(out_.Current(), 1);
    out_.Close();
    auto blocks = vw::blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].bytes, as_bytes(second));
}

TEST_F(CWaveOutTest, WriteBeforeOpenFails) {
    const auto data = pattern(10, 5);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(out_.Write(data.data(), 10));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[audio wav] write failed"),
              std::string::npos);
}

TEST_F(CWaveOutTest, DisappearingDeviceFailsWritesWithoutHanging) {
    ASSERT_EQ(out_.Open(44100, 16, 2), 0);
    vw::disconnectAfter(2);
    const auto data = pattern(4096, 6);
    testing::internal::CaptureStderr();
    bool failed = false;
    // Writes queue ahead of playback, so which one fails first is not fixed; the limit of 50 keeps
    // the loop finite if none does.
    for (int i = 0; i < 50 && !failed; ++i) failed = !out_.Write(data.data(), 4096);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failed);
    out_.Close();  // returns: the unplayed blocks came back as done
    EXPECT_EQ(vw::blockCount(), 2u);
}

}  // namespace
