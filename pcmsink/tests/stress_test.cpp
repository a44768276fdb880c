// One writer with random packet sizes and random muting, stopped from
// another thread: nothing deadlocks, and the device received exactly the
// written bytes in order (zeros for muted writes), silence blocks aside, up
// to the point where stop cut them off.
//
// Runs for ORX_PCMSINK_STRESS_SECONDS (default 2; the full run is 10).
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <random>

#include "pcm_test_support.h"
#include "pcmsink/audio_player.h"

namespace {

using namespace pcmtest;

double stress_seconds() {
    const char* text = std::getenv("ORX_PCMSINK_STRESS_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0 ? seconds : 2.0;
}

class StressTest : public VirtualDeviceTest {};

// The check below is only as good as its matcher.
TEST(StreamMatchTest, AcceptsSilenceBetweenBlocksAndRejectsDamage) {
    std::vector<std::vector<uint8_t>> expected;
    append_blocks(pattern(5000, 1), expected);            // 4096 + 904
    append_blocks(std::vector<char>(1000, 0), expected);  // muted
    append_blocks(pattern(300, 2), expected);
    auto stream = [&](std::initializer_list<int> parts) {  // -1: a silence block
        std::vector<uint8_t> out;
        for (int i : parts) {
            const auto& block = i < 0 ? std::vector<uint8_t>(kDeviceBlock, 0) : expected[i];
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    };
    EXPECT_EQ(match_stream(stream({-1, 0, 1, 2, 3, -1}), expected).matched, 4u);
    EXPECT_EQ(match_stream(stream({0, -1, 1, -1, 2, -1, 3}), expected).matched, 4u);
    EXPECT_EQ(match_stream(stream({-1, 0, 1}), expected).matched, 2u);  // cut
    EXPECT_FALSE(match_stream(stream({0, 2, 1, 3}), expected).ok);      // reordered
    EXPECT_FALSE(match_stream(stream({0, 1, 3}), expected).ok);         // muted block lost
    EXPECT_FALSE(match_stream(stream({0, 2, 3}), expected).ok);         // block lost
    auto damaged = stream({0, 1, 2, 3});
    damaged[10] ^= 1;
    EXPECT_FALSE(match_stream(damaged, expected).ok);
    auto short_silence = stream({0, 1, 2, 3});
    short_silence.insert(short_silence.begin() + 4096, 10, 0);  // not a whole block
    EXPECT_FALSE(match_stream(short_silence, expected).ok);
}

TEST_F(StressTest, RandomWritesReachTheDeviceInOrderUntilStop) {
    const auto duration = std::chrono::duration<double>(stress_seconds());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));

    orxa::AudioPlayer player;
    ASSERT_TRUE(player.play(2, 44100, 2));

    // Expected device blocks of every accepted write, and which write each
    // block came from.
    std::vector<std::vector<uint8_t>> expected;
    std::vector<size_t> write_of_block;
    size_t accepted = 0;

    auto writer = std::async(std::launch::async, [&] {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> size(0, 20000);
        std::bernoulli_distribution mute(0.1);
        bool muted = false;
        for (unsigned n = 0;; ++n) {
            if (mute(rng)) {
                muted = !muted;
                player.set_silence(muted);
            }
            const auto data = pattern(size(rng), n);
            if (!player.write_pcm(data.data(), int(data.size()), true)) return;
            append_blocks(muted ? std::vector<char>(data.size(), 0) : data, expected);
            write_of_block.resize(expected.size(), accepted);
            ++accepted;
        }
    });
    auto stopper = std::async(std::launch::async, [&] {
        // The run's length, unless the writer ends early (which fails below).
        if (writer.wait_for(duration) == std::future_status::timeout) player.stop();
    });
    ASSERT_EQ(stopper.wait_for(duration + kDeadline), std::future_status::ready) << "deadlock";
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready) << "writer never released";
    EXPECT_GT(accepted, 10u);

    const StreamMatch match = match_stream(vw::playedBytes(), expected);
    ASSERT_TRUE(match.ok) << match.error;
    const size_t next = match.matched;
    // Stop drops at most the queued packets (3) and the rest of the one being
    // played: everything before them reached the device.
    if (next < expected.size()) {
        EXPECT_GE(write_of_block[next] + 4, accepted)
            << "write " << write_of_block[next] << " of " << accepted << " never played";
    }
}

}  // namespace
