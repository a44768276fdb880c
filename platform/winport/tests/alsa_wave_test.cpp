// The device layer over real ALSA PCMs that need no sound card: "null" and
// the "file" plugin, chosen through ORX_WAVEOUT_DEVICE.
#include <gtest/gtest.h>
#include <unistd.h>
#include <winport/virtual_wave.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "wave_test_support.h"

using namespace winport_test;

namespace {

class AlsaWaveTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so a device name left set here would steer the
    // tests that run next.
    void TearDown() override {
        unsetenv("ORX_WAVEOUT_DEVICE");
        if (!file_.empty()) std::remove(file_.c_str());
    }

    // The process id in the file name keeps test processes that run side by side from writing to
    // the same file.
    void useFileDevice() {
        file_ = ::testing::TempDir() + "winport_" + std::to_string(getpid()) + ".raw";
        setenv("ORX_WAVEOUT_DEVICE", ("file:'" + file_ + "',raw").c_str(), 1);
    }

    std::vector<uint8_t> fileBytes() const {
        std::ifstream in(file_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Empty unless useFileDevice() ran, which is how TearDown knows whether there is a file to
    // delete.
    std::string file_;
    CallbackLog log_;
};

struct FileCase {
    WORD bits;
    WORD channels;
};

class AlsaFileTest : public AlsaWaveTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(AlsaFileTest, FileReceivesTheBytesInOrder) {
    useFileDevice();
    WAVEFORMATEX format = pcmFormat(8000, GetParam().bits, GetParam().channels);
    // Block lengths that end inside a frame: the bytes still arrive whole.
    Blocks blocks;
    std::vector<uint8_t> expected;
    for (std::size_t size : {1000, 333, 4096, 7, 2000, 1}) {
        // The second argument is the size cut to 8 bits: 1000 becomes 232, 4096 becomes 0.
        blocks.push_back(std::make_unique<TestBlock>(size, static_cast<uint8_t>(size)));
        expected.insert(expected.end(), blocks.back()->data.begin(), blocks.back()->data.end());
    }
    // The lengths add up to 7437 bytes. At 24 bits and 2 channels a frame has 6 bytes, so the 3
    // left over never make a whole frame and 7434 are expected; at 8 bits mono all 7437 are.
    expected.resize(expected.size() - expected.size() % format.nBlockAlign);

    HWAVEOUT hwo = nullptr;
    ASSERT_EQ(openWithLog(&hwo, 0, format, log_), MMSYSERR_NOERROR);
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);
    ASSERT_TRUE(log_.waitFor(WOM_DONE, blocks.size()));
    ASSERT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    EXPECT_EQ(log_.count(WOM_OPEN), 1u);
    EXPECT_EQ(log_.count(WOM_CLOSE), 1u);
    // Read after the close, when the device is done with the file.
    EXPECT_EQ(fileBytes(), expected);
}

// The lambda builds the case names that show up in test output, such as 16bit2ch.
INSTANTIATE_TEST_SUITE_P(Formats, AlsaFileTest,
                         ::testing::Values(FileCase{8, 1}, FileCase{16, 2}, FileCase{24, 2},
                                           FileCase{32, 1}),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             return std::to_string(info.param.bits) + "bit" +
                                    std::to_string(info.param.channels) + "ch";
                         });

TEST_F(AlsaWaveTest, NullDeviceIsPacedAtTheFormatsRate) {
    setenv("ORX_WAVEOUT_DEVICE", "null", 1);
    WAVEFORMATEX format = pcmFormat(8000, 16, 1);
    Blocks blocks = makeBlocks(40, 400);  // one second
    HWAVEOUT hwo = nullptr;
    ASSERT_EQ(openWithLog(&hwo, WAVE_MAPPER, format, log_), MMSYSERR_NOERROR);
    ASSERT_EQ(queueAll(hwo, blocks), MMSYSERR_NOERROR);
    // 40 blocks of 400 bytes are 16000 bytes, one second at 8000 frames of 2 bytes. A device that
    // took data as fast as it came could have finished them all by now; this relies on queueing
    // taking well under a second.
    EXPECT_LT(log_.count(WOM_DONE), blocks.size());
    ASSERT_TRUE(log_.waitFor(WOM_DONE, blocks.size()));
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

TEST_F(AlsaWaveTest, ResetCutsPlaybackShort) {
    setenv("ORX_WAVEOUT_DEVICE", "null", 1);
    WAVEFORMATEX format = pcmFormat(8000, 16, 1);
    TestBlock longBlock(16000 * 5, 0);  // five seconds
    HWAVEOUT hwo = nullptr;
    ASSERT_EQ(openWithLog(&hwo, 0, format, log_), MMSYSERR_NOERROR);
    ASSERT_EQ(queueBlock(hwo, longBlock), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutReset(hwo), MMSYSERR_NOERROR);
    // Checked without waiting: reset must have given the block back before it returned.
    EXPECT_EQ(log_.count(WOM_DONE), 1u);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
}

TEST_F(AlsaWaveTest, FormatCheckAppliesToAlsaDevicesToo) {
    setenv("ORX_WAVEOUT_DEVICE", "null", 1);
    // 20 bits per sample is refused by the format check in waveOutOpen, before a backend is asked
    // to open.
    WAVEFORMATEX format = pcmFormat(8000, 20, 1);
    HWAVEOUT hwo = nullptr;
    EXPECT_EQ(openWithLog(&hwo, 0, format, log_), WAVERR_BADFORMAT);
    format = pcmFormat(8000, 16, 1);
    // A query needs neither a place for the handle nor a callback.
    EXPECT_EQ(waveOutOpen(nullptr, 0, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
}

// The result code says it all: ALSA's own lines stay off the terminal.
TEST_F(AlsaWaveTest, UnknownPcmNameIsACleanError) {
    setenv("ORX_WAVEOUT_DEVICE", "no_such_pcm_here", 1);
    WAVEFORMATEX format = pcmFormat(44100, 16, 2);
    HWAVEOUT hwo = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openWithLog(&hwo, 0, format, log_), MMSYSERR_NODRIVER);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The callback hears nothing of an open that failed.
    EXPECT_EQ(log_.count(WOM_OPEN), 0u);
}

// Machines without a sound card (CI) must get an error code, not a crash, and
// no lines of ALSA's.
TEST_F(AlsaWaveTest, DeviceZeroOpensOrFailsCleanly) {
    WAVEFORMATEX format = pcmFormat(44100, 16, 2);
    HWAVEOUT hwo = nullptr;
    ::testing::internal::CaptureStderr();
    MMRESULT result = openWithLog(&hwo, 0, format, log_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (result == MMSYSERR_NOERROR) {
        EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    } else {
        char text[MAXERRORLENGTH];
        EXPECT_EQ(waveOutGetErrorTextA(result, text, sizeof text), MMSYSERR_NOERROR);
        // Compares two truth values: a machine that counts no devices must answer
        // MMSYSERR_BADDEVICEID, and one that does count some must fail with another code.
        EXPECT_EQ(waveOutGetNumDevs() == 0, result == MMSYSERR_BADDEVICEID);
    }
}

}  // namespace

namespace {

// ORX_WAVEOUT_DEVICE names a backend ("virtual", "alsa") or, for the ALSA
// backend, a PCM; "alsa" is the default devices, not a PCM of that name.
TEST_F(AlsaWaveTest, TheDeviceNamePicksTheBackend) {
    namespace vw = winport::virtual_wave;
    // Turns off the programmatic switch, so that only the environment variable decides in this
    // test.
    vw::enable(false);
    const WAVEFORMATEX format = pcmFormat(44100, 16, 2);

    setenv("ORX_WAVEOUT_DEVICE", "virtual", 1);
    // This fixture does not reset the virtual device's counters, so the test compares against the
    // count it starts from.
    const unsigned opensBefore = vw::openCount();
    HWAVEOUT hwo = nullptr;
    ASSERT_EQ(waveOutOpen(&hwo, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(vw::openCount(), opensBefore + 1);
    EXPECT_EQ(waveOutClose(hwo), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetNumDevs(), 1u);

    unsetenv("ORX_WAVEOUT_DEVICE");
    // The number depends on the machine, so the default serves as the yardstick for "alsa".
    const UINT cards = waveOutGetNumDevs();
    setenv("ORX_WAVEOUT_DEVICE", "alsa", 1);
    EXPECT_EQ(waveOutGetNumDevs(), cards);

    setenv("ORX_WAVEOUT_DEVICE", "null", 1);
    EXPECT_EQ(waveOutOpen(nullptr, 0, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    // Still only the one open from above: the "null" query went to ALSA, not to the virtual
    // device.
    EXPECT_EQ(vw::openCount(), opensBefore + 1);
}

}  // namespace
