// Through real ALSA: the device is ALSA's file plugin, so what was played
// can be read back. The layer paces it at real time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pcm_test_support.h"
#include "pcmsink/audio_player.h"

namespace {

using namespace pcmtest;

class AlsaFileTest : public testing::Test {
protected:
    void SetUp() override {
        vw::enable(false);
        path_ = "/tmp/pcmsink-alsa-" + std::to_string(getpid()) + ".raw";
        std::remove(path_.c_str());
        const std::string device = "file:'" + path_ + "',raw";
        setenv("ORX_WAVEOUT_DEVICE", device.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ORX_WAVEOUT_DEVICE");
        std::remove(path_.c_str());
    }
    std::vector<uint8_t> recorded() const {
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    std::string path_;
};

TEST_F(AlsaFileTest, FileHoldsTheWrittenBytesInOrderAmidSilence) {
    std::vector<std::vector<uint8_t>> expected;
    {
        orxa::AudioPlayer player;
        ASSERT_TRUE(player.play(2, 44100, 2));
        unsigned seed = 1;
        for (int len : {10000, 1000, 4096, 2500}) {
            const auto data = pattern(len, seed++);
            ASSERT_TRUE(player.write_pcm(data.data(), len, true));
            append_blocks(data, expected);
        }
        ASSERT_TRUE(wait_until([&] { return player.cached_bytes() == 0; }));
        player.stop();
    }
    // Every written block, in order, with whole silence blocks around them.
    const StreamMatch match = match_stream(recorded(), expected);
    ASSERT_TRUE(match.ok) << match.error;
    EXPECT_EQ(match.matched, expected.size());
}

}  // namespace
