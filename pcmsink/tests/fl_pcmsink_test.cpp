// The engine on the virtual device: how packets become device blocks, the
// silence between them, the cached-time queries and the broken-device path.
//
// Most tests first stall the playback: the device is held, so the fill
// thread fills all five blocks with silence and then waits for one to come
// back. Whatever is written afterwards stays queued until the hold ends,
// which makes the block sequence and the cached figures exact.
#include "fl_pcmsink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <future>

#include "pcm_test_support.h"

namespace {

using namespace pcmtest;
using orxa::FLPcmsink;

constexpr int kSilenceBlocks = FLPcmsink::kBlockCount;

class FLPcmsinkTest : public VirtualDeviceTest {
protected:
    void play_stalled(int channels = 2, int rate = 44100, int bytes = 2) {
        vw::hold(true);
        ASSERT_TRUE(sink_.play(channels, rate, bytes));
        ASSERT_TRUE(wait_until([&] { return sink_.wave_out()->FreeBlocks() == 0; }));
    }
    // Lets the device play, waits until the queue is drained and stops, so
    // that the device record holds everything that was written.
    void drain_and_stop() {
        vw::hold(false);
        ASSERT_TRUE(wait_until([&] { return sink_.cached_bytes() == 0; }));
        sink_.stop();
    }
    // The blocks played after the initial silence, without the silence that
    // follows the last of them.
    std::vector<std::vector<uint8_t>> blocks_after_stall() {
        std::vector<std::vector<uint8_t>> out;
        auto blocks = vw::blocks();
        for (size_t i = kSilenceBlocks; i < blocks.size(); ++i) out.push_back(blocks[i].bytes);
        while (!out.empty() && out.back().size() == 4096 && all_zero(out.back())) out.pop_back();
        return out;
    }
    bool write(const std::vector<char>& data, bool block = false) {
        return sink_.write_pcm(data.data(), int(data.size()), block);
    }

    FLPcmsink sink_;
};

TEST_F(FLPcmsinkTest, BeforePlayEverythingIsZero) {
    char byte = 1;
    EXPECT_FALSE(sink_.write_pcm(&byte, 1, true));
    EXPECT_EQ(sink_.cached_bytes(), 0);
    EXPECT_EQ(sink_.cached_millisec(), 0);
    EXPECT_EQ(sink_.wait_for_next(100), 0);
    sink_.stop();
    EXPECT_EQ(sink_.wave_io(), nullptr);
    EXPECT_EQ(sink_.wave_out(), nullptr);
}

TEST_F(FLPcmsinkTest, DeviceGetsContinuousSilenceWhenNothingIsWritten) {
    ASSERT_TRUE(sink_.play(2, 44100, 2));
    ASSERT_TRUE(vw::waitForBlocks(20, kDeadline));
    sink_.stop();
    auto blocks = vw::blocks();
    ASSERT_GE(blocks.size(), 20u);
    for (auto& block : blocks) {
        ASSERT_EQ(block.bytes.size(), 4096u);
        ASSERT_TRUE(all_zero(block.bytes));
        ASSERT_EQ(block.format.nAvgBytesPerSec, 176400u);
    }
}

struct CutCase {
    std::vector<int> writes;
    std::vector<int> blocks;
};

class PacketCutTest : public FLPcmsinkTest, public testing::WithParamInterface<CutCase> {};

TEST_P(PacketCutTest, PacketsBecomeBlocksOfOnePacketEach) {
    play_stalled();
    std::vector<uint8_t> expected;
    unsigned seed = 1;
    for (int len : GetParam().writes) {
        auto data = pattern(len, seed++);
        ASSERT_TRUE(write(data));
        expected.insert(expected.end(), data.begin(), data.end());
    }
    drain_and_stop();
    std::vector<int> sizes;
    std::vector<uint8_t> played;
    for (auto& block : blocks_after_stall()) {
        sizes.push_back(int(block.size()));
        played.insert(played.end(), block.begin(), block.end());
    }
    EXPECT_EQ(sizes, GetParam().blocks);
    EXPECT_EQ(played, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PacketCutTest,
                         testing::Values(CutCase{{10000}, {4096, 4096, 1808}},
                                         CutCase{{1000, 1000}, {1000, 1000}},
                                         CutCase{{4096}, {4096}}, CutCase{{4097, 1}, {4096, 1, 1}},
                                         CutCase{{8192, 300}, {4096, 4096, 300}}));

TEST_F(FLPcmsinkTest, EmptyPacketIsHandedOnAndQueuesNoBlock) {
    play_stalled();
    const auto a = pattern(100, 1), b = pattern(100, 2);
    ASSERT_TRUE(write(a));
    ASSERT_TRUE(sink_.write_pcm(nullptr, 0, false));
    ASSERT_TRUE(write(b));
    EXPECT_EQ(sink_.cached_bytes(), 120 + 20 + 120);
    testing::internal::CaptureStderr();
    drain_and_stop();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[audio wav] --> buffer size=0\n"),
              std::string::npos);
    auto blocks = blocks_after_stall();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], as_bytes(a));
    EXPECT_EQ(blocks[1], as_bytes(b));
}

TEST_F(FLPcmsinkTest, SilencedWritePlaysZerosAndCountsAsData) {
    play_stalled();
    const auto a = pattern(1000, 1), muted = pattern(4096, 2), b = pattern(1000, 3);
    ASSERT_TRUE(write(a));
    sink_.set_silence(true);
    ASSERT_TRUE(write(muted));
    EXPECT_EQ(sink_.cached_bytes(), 1020 + 4116);
    sink_.set_silence(false);
    ASSERT_TRUE(write(b));
    drain_and_stop();
    auto blocks = blocks_after_stall();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], as_bytes(a));
    EXPECT_EQ(blocks[1], std::vector<uint8_t>(4096, 0));
    EXPECT_EQ(blocks[2], as_bytes(b));
}

// Muted writes never read the caller's bytes, so they need none; unmuted,
// the same call is refused (BadWriteArgumentsAreRefused).
TEST_F(FLPcmsinkTest, MutedWriteWithoutDataQueuesZeros) {
    play_stalled();
    const auto a = pattern(1000, 1);
    ASSERT_TRUE(write(a));
    sink_.set_silence(true);
    ASSERT_TRUE(sink_.write_pcm(nullptr, 5000, false));
    EXPECT_EQ(sink_.cached_bytes(), 1020 + 5020);
    drain_and_stop();
    auto blocks = blocks_after_stall();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], as_bytes(a));
    EXPECT_EQ(blocks[1], std::vector<uint8_t>(4096, 0));
    EXPECT_EQ(blocks[2], std::vector<uint8_t>(904, 0));
}

TEST_F(FLPcmsinkTest, SilenceDoesNotChangeQueuedPackets) {
    play_stalled();
    const auto a = pattern(500, 4);
    ASSERT_TRUE(write(a));
    sink_.set_silence(true);
    drain_and_stop();
    auto blocks = blocks_after_stall();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], as_bytes(a));
}

struct CacheCase {
    std::vector<int> packets;  // PCM bytes of each queued packet
    int bytes;                 // cached_bytes()
    int millisec;              // cached_millisec()
    int threshold;             // argument of wait_for_next
    int wait_result;
};

class CacheTest : public FLPcmsinkTest, public testing::WithParamInterface<CacheCase> {};

// At 44100 Hz, 2 channels, 2 bytes: 176400 bytes per second; a packet of
// n PCM bytes counts n + 20.
TEST_P(CacheTest, QueriesReportTheQueue) {
    const CacheCase& c = GetParam();
    play_stalled();
    for (int len : c.packets) ASSERT_TRUE(write(pattern(len, 7)));
    EXPECT_EQ(sink_.cached_bytes(), c.bytes);
    EXPECT_EQ(sink_.cached_millisec(), c.millisec);
    EXPECT_EQ(sink_.wait_for_next(c.threshold), c.wait_result);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CacheTest,
    testing::Values(CacheCase{{}, 0, 0, 100, 0},                 // nothing cached
                    CacheCase{{4096, 4096}, 8232, 46, 100, 46},  // below twice the threshold
                    CacheCase{{26440}, 26460, 150, 100, 150},    // returns at once
                    CacheCase{{44080}, 44100, 250, 100, 0},      // sleeps 150 ms
                    CacheCase{{264580}, 264600, 1500, 100, 0},   // sleeps the 900 ms cap
                    CacheCase{{0, 0}, 40, 0, 100, 0}));          // only record overhead

struct FormatCase {
    int channels, rate, bytes;
};

class InvalidFormatTest : public FLPcmsinkTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(InvalidFormatTest, IsRefusedAndLeavesPlaybackRunning) {
    ASSERT_TRUE(sink_.play(2, 44100, 2));
    const CWaveOut* device = sink_.wave_out();
    const auto& f = GetParam();
    EXPECT_FALSE(sink_.play(f.channels, f.rate, f.bytes));
    EXPECT_EQ(sink_.wave_out(), device);
    EXPECT_TRUE(sink_.fill_thread_running());
    EXPECT_TRUE(write(pattern(100, 9), true));
    EXPECT_EQ(vw::openCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Formats, InvalidFormatTest,
                         testing::Values(FormatCase{0, 44100, 2}, FormatCase{2, 0, 2},
                                         FormatCase{2, 44100, 0}, FormatCase{-1, 44100, 2},
                                         FormatCase{2, -44100, 2}, FormatCase{2, 44100, -2},
                                         FormatCase{70000, 44100, 2},   // channels > 16 bits
                                         FormatCase{2, 44100, 10000},   // bits > 16 bits
                                         FormatCase{8, INT_MAX / 4, 4}  // bytes per second overflow
                                         ));

TEST_F(FLPcmsinkTest, SecondPlayStopsTheFirstAndOpensAnew) {
    const auto first = as_bytes(pattern(3000, 1)), second = as_bytes(pattern(3000, 2));
    ASSERT_TRUE(sink_.play(2, 44100, 2));
    ASSERT_TRUE(write(pattern(3000, 1), true));
    // Taken by the fill thread: it is on its way to the device.
    ASSERT_TRUE(wait_until([&] { return sink_.cached_bytes() == 0; }));
    ASSERT_TRUE(sink_.play(1, 22050, 2));
    EXPECT_EQ(vw::openCount(), 2u);
    ASSERT_TRUE(write(pattern(3000, 2), true));
    ASSERT_TRUE(wait_until([&] { return sink_.cached_bytes() == 0; }));
    sink_.stop();

    // The first playback's blocks all played, before the second device
    // opened: formats never interleave.
    auto blocks = vw::blocks();
    size_t first_of_second = 0;
    bool first_played = false;
    for (; first_of_second < blocks.size() && blocks[first_of_second].format.nChannels == 2;
         ++first_of_second)
        first_played |= blocks[first_of_second].bytes == first;
    EXPECT_TRUE(first_played);
    bool second_played = false;
    for (size_t i = first_of_second; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].format.nSamplesPerSec, 22050u);
        second_played |= blocks[i].bytes == second;
    }
    EXPECT_TRUE(second_played);
}

TEST_F(FLPcmsinkTest, StopKeepsObjectsAndRefusesWrites) {
    play_stalled();
    ASSERT_TRUE(write(pattern(1000, 1)));
    vw::hold(false);
    sink_.stop();
    EXPECT_NE(sink_.wave_io(), nullptr);
    EXPECT_FALSE(sink_.wave_out()->IsOpened());
    EXPECT_FALSE(sink_.fill_thread_running());
    EXPECT_FALSE(write(pattern(10, 2), true));
    EXPECT_FALSE(write(pattern(10, 2), false));
    const int left = sink_.cached_bytes();
    sink_.stop();  // no further effect
    EXPECT_EQ(sink_.cached_bytes(), left);
    ASSERT_TRUE(sink_.play(2, 44100, 2));  // and it can play again
    EXPECT_TRUE(write(pattern(10, 3), true));
}

TEST_F(FLPcmsinkTest, OpenFailureLeavesObjectsAndRefusesWrites) {
    vw::failNextOpen(0);
    vw::failNextOpen(WAVE_MAPPER);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sink_.play(2, 44100, 2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CWaveOut::Open - Failed !\n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("CWaveOut::Open - Failed, err=6, "),
              std::string::npos);
    EXPECT_NE(sink_.wave_io(), nullptr);
    EXPECT_TRUE(sink_.wave_io()->queue.is_aborted());
    EXPECT_FALSE(sink_.fill_thread_running());
    EXPECT_FALSE(write(pattern(10, 1), true));
    EXPECT_EQ(sink_.cached_bytes(), 0);
    sink_.stop();
    EXPECT_TRUE(sink_.play(2, 44100, 2));
}

TEST_F(FLPcmsinkTest, DeviceThatRefusesAFormatFailsPlay) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool played = sink_.play(2, 44100, 5);  // 40 bits per sample
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(played);
    EXPECT_FALSE(write(pattern(10, 1), true));
}

TEST_F(FLPcmsinkTest, WriteErrorBreaksPlaybackAndWakesTheWriter) {
    play_stalled();
    // The second device write after the stall fails; it carries the second
    // piece of this packet, so no get frees room for the writer before it.
    ASSERT_TRUE(write(pattern(3 * 4096, 1)));
    vw::failWrite(2);
    auto writer = std::async(std::launch::async, [&] {
        const auto data = pattern(100, 2);
        while (write(data, true)) {
        }
    });
    ASSERT_TRUE(
        wait_until([&] { return sink_.wave_io()->queue.count() == FLPcmsink::kMaxQueuedPackets; }));

    testing::internal::CaptureStderr();
    vw::hold(false);
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready) << "writer not released";
    EXPECT_TRUE(sink_.wave_io()->queue.is_aborted());
    EXPECT_FALSE(write(pattern(10, 1), true));
    EXPECT_FALSE(write(pattern(10, 1), false));
    sink_.stop();  // Broken -> Stopped
    const std::string err = testing::internal::GetCapturedStderr();
    const size_t failed = err.find("[audio wav] write failed, err=6, ");
    const size_t stopped = err.find("[audio wav] filldata thread stopped\n");
    EXPECT_NE(failed, std::string::npos) << err;
    EXPECT_NE(stopped, std::string::npos) << err;
    EXPECT_LT(failed, stopped);
    EXPECT_TRUE(sink_.play(2, 44100, 2));
}

TEST_F(FLPcmsinkTest, DisappearingDeviceBreaksPlaybackWithoutHanging) {
    ASSERT_TRUE(sink_.play(2, 44100, 2));
    testing::internal::CaptureStderr();
    vw::disconnectAfter(3);
    ASSERT_TRUE(wait_until([&] { return sink_.wave_io()->queue.is_aborted(); }));
    EXPECT_FALSE(write(pattern(100, 1), true));
    sink_.stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[audio wav] write failed"), std::string::npos) << err;
    EXPECT_NE(err.find("[audio wav] filldata thread stopped\n"), std::string::npos) << err;
}

TEST_F(FLPcmsinkTest, StopFromAnotherThreadReleasesAWaitingWriter) {
    play_stalled();
    for (int i = 0; i < FLPcmsink::kMaxQueuedPackets; ++i)
        ASSERT_TRUE(write(pattern(100, i), true));
    auto writer = std::async(std::launch::async, [&] { return write(pattern(100, 9), true); });
    EXPECT_EQ(writer.wait_for(20ms), std::future_status::timeout);

    auto stopper = std::async(std::launch::async, [&] { sink_.stop(); });
    // The writer is released by the abort, before the device drains.
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_FALSE(writer.get());
    vw::hold(false);
    ASSERT_EQ(stopper.wait_for(kDeadline), std::future_status::ready);
    EXPECT_FALSE(sink_.fill_thread_running());
}

TEST_F(FLPcmsinkTest, DestructionFromAnotherThreadReleasesAWaitingWriter) {
    auto* sink = new FLPcmsink();
    vw::hold(true);
    ASSERT_TRUE(sink->play(2, 44100, 2));
    ASSERT_TRUE(wait_until([&] { return sink->wave_out()->FreeBlocks() == 0; }));
    const auto data = pattern(100, 1);
    for (int i = 0; i < FLPcmsink::kMaxQueuedPackets; ++i)
        ASSERT_TRUE(sink->write_pcm(data.data(), 100, true));
    auto writer =
        std::async(std::launch::async, [&] { return sink->write_pcm(data.data(), 100, true); });
    EXPECT_EQ(writer.wait_for(20ms), std::future_status::timeout);

    auto destroyer = std::async(std::launch::async, [sink] { delete sink; });
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_FALSE(writer.get());
    vw::hold(false);
    ASSERT_EQ(destroyer.wait_for(kDeadline), std::future_status::ready);
}

TEST_F(FLPcmsinkTest, BadWriteArgumentsAreRefused) {
    ASSERT_TRUE(sink_.play(2, 44100, 2));
    char byte = 1;
    EXPECT_FALSE(sink_.write_pcm(&byte, -1, false));
    EXPECT_FALSE(sink_.write_pcm(nullptr, 10, false));
    EXPECT_TRUE(sink_.write_pcm(&byte, 1, false));
}

}  // namespace

// A pause drops everything not yet heard: the queued packets and the blocks
// the device holds. The sound goes on from the byte heard last with a fade of
// its own (here the device, held, has heard nothing: a faded bit of the
// silence it held), and the next write is heard right after that fade.
TEST_F(FLPcmsinkTest, DropQueuedLeavesNothingUnheardButTheFade) {
    EXPECT_EQ(sink_.drop_queued(5), -1);  // not playing
    play_stalled(2, 48000, 2);
    ASSERT_TRUE(write(pattern(10000, 1)));
    ASSERT_TRUE(write(pattern(3000, 2)));
    ASSERT_GT(sink_.cached_bytes(), 0);
    // 5 ms at 48 kHz, 4 bytes a frame.
    const int64_t kept = sink_.drop_queued(5);
    EXPECT_EQ(kept, 960);
    EXPECT_EQ(sink_.cached_bytes(), 0);
    const std::vector<char> next = pattern(2000, 3);
    ASSERT_TRUE(write(next));
    drain_and_stop();
    // Played: the five blocks of silence were dropped unheard at the reset;
    // the fade, then the next write, nothing of the dropped packets.
    auto played = vw::blocks();
    std::vector<std::vector<uint8_t>> sound;
    for (const auto& b : played) {
        if (!all_zero(b.bytes)) sound.push_back(b.bytes);
    }
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0], as_bytes(next));
    const auto fade = std::find_if(played.begin(), played.end(),
                                   [](const vw::Block& b) { return b.bytes.size() == 960; });
    ASSERT_NE(fade, played.end()) << "the fade is a block of its own";
    // After it the device's own silence, then the next write.
    const auto after =
        std::find_if(fade + 1, played.end(), [](const vw::Block& b) { return !all_zero(b.bytes); });
    ASSERT_NE(after, played.end());
    EXPECT_EQ(after->bytes, as_bytes(next));
}
