// Takes recorded from a capture device the test feeds (ALSA's file plugin
// reading a signal of beeps at known samples, paced in real time): every
// sample lands in the file in its place, the take's first frame is placed
// at the time the device captured it whatever the device's latency, and a
// full disk or a vanished device stops the take and keeps what it holds.
#include "capture/recorder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <winport/wave_in_faults.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "capture/input_devices.h"
#include "capture_feed.h"
#include "wav_test_file.h"

using namespace std::chrono;

namespace {

constexpr int kRate = 48000;
// Where the beeps start in the signal, in samples.
const std::vector<int> kBeeps = {7000, 24000, 50017};

std::vector<int16_t> beepSignal(int seconds) {
    std::vector<int16_t> s(static_cast<std::size_t>(kRate * seconds), 0);
    for (int at : kBeeps) {
        for (int i = 0; i < kRate / 100; ++i) {
            s[at + i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * 1000.0 * i / kRate));
        }
        s[at] = 20000;  // the onset is a sample of its own, never zero
    }
    return s;
}

// The first sample of each beep in a recording.
std::vector<int> onsets(const std::vector<int16_t>& samples) {
    std::vector<int> found;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < 1000) continue;
        if (found.empty() || static_cast<int>(i) > found.back() + kRate / 50) {
            found.push_back(static_cast<int>(i));
        }
    }
    return found;
}

bool waitFor(const std::function<bool()>& condition, milliseconds deadline = seconds(20)) {
    const auto end = steady_clock::now() + deadline;
    while (!condition()) {
        if (steady_clock::now() > end) return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string stem = ::testing::TempDir() + "take_" + std::to_string(getpid());
        signalFile_ = stem + ".raw";
        takeFile_ = stem + ".wav";
        signal_ = beepSignal(4);
        ASSERT_TRUE(capture_feed::writeRaw(signalFile_, signal_));
        setenv("ORX_WAVEIN_DEVICE", capture_feed::deviceFor(signalFile_).c_str(), 1);
        std::remove(takeFile_.c_str());
    }
    void TearDown() override {
        winport::wave_in_faults::clear();
        unsetenv("ORX_WAVEIN_DEVICE");
        unsetenv("ORX_WAVEIN_LATENCY_MS");
        std::remove(signalFile_.c_str());
        std::remove(takeFile_.c_str());
    }
    orxc::RecordOptions options() const {
        orxc::RecordOptions o;
        o.device = orxc::kDefaultInput;
        o.sampleRate = kRate;
        o.channels = 1;
        o.path = takeFile_;
        return o;
    }
    // The take holds the signal's first samples exactly.
    void expectSignalPrefix(const capture_test::WavFile& wav, int64_t frames) {
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.rate, kRate);
        EXPECT_EQ(wav.channels, 1);
        ASSERT_EQ(static_cast<int64_t>(wav.samples.size()), frames);
        ASSERT_LE(wav.samples.size(), signal_.size());
        EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), signal_.begin()));
    }

    std::string signalFile_, takeFile_;
    std::vector<int16_t> signal_;
};

TEST_F(RecorderTest, ListsTheDefaultDeviceFirst) {
    const auto devices = orxc::inputDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].id, orxc::kDefaultInput);
    EXPECT_EQ(devices[0].name, "Default device");
    EXPECT_EQ(devices[1].id, 0u);
}

class RecorderLatencyTest : public RecorderTest, public ::testing::WithParamInterface<int> {};

// With a device that hands out each frame `latency` ms after capturing it,
// the beeps still come out where the device captured them: frame 0 within
// 1 ms of the device's start, every beep at its sample.
TEST_P(RecorderLatencyTest, BeepsLandWhereTheyWereCaptured) {
    const int latencyMs = GetParam();
    setenv("ORX_WAVEIN_LATENCY_MS", std::to_string(latencyMs).c_str(), 1);
    orxc::Recorder recorder;
    ASSERT_TRUE(recorder.start(options()).ok());
    ASSERT_TRUE(waitFor([&] { return recorder.framesWritten() >= kRate * 5 / 4; }));
    float left = 0, right = 0;
    recorder.takePeaks(left, right);
    EXPECT_GT(left, 0.5f);
    const orxc::Take take = recorder.stop();
    EXPECT_TRUE(take.stopReason.empty()) << take.stopReason;
    const auto wav = capture_test::readWav(takeFile_);
    expectSignalPrefix(wav, take.frames);
    EXPECT_EQ(onsets(wav.samples), kBeeps);

    // The device starts its clock inside waveInStart: the estimate of frame
    // 0 falls within 1 ms of that call.
    EXPECT_GE(take.firstFrameAt, take.startRequested - milliseconds(1));
    EXPECT_LE(take.firstFrameAt, take.startAcknowledged + milliseconds(1));
    // Frames reached the recorder no sooner than the device let them go.
    EXPECT_GE(take.latency, milliseconds(latencyMs) - milliseconds(1));
    EXPECT_GE(take.maxLatency, take.latency);
}

INSTANTIATE_TEST_SUITE_P(Latencies, RecorderLatencyTest, ::testing::Values(0, 40, 250),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "ms";
                         });

// The level alone, for a meter before a take: the device's sound is
// measured as it comes and nothing is written anywhere.
TEST_F(RecorderTest, LevelAloneMeasuresTheInputAndWritesNothing) {
    orxc::RecordOptions level = options();
    level.path.clear();
    ASSERT_TRUE(level.levelOnly());
    orxc::Recorder recorder;
    ASSERT_TRUE(recorder.start(level).ok());
    float loudest = 0;
    EXPECT_TRUE(waitFor([&] {
        float left = 0, right = 0;
        recorder.takePeaks(left, right);
        loudest = std::max(loudest, left);
        return loudest > 0.5f;
    }));
    EXPECT_EQ(recorder.framesWritten(), 0);
    const orxc::Take take = recorder.stop();
    EXPECT_EQ(take.frames, 0);
    EXPECT_TRUE(take.stopReason.empty()) << take.stopReason;
    EXPECT_FALSE(std::ifstream(takeFile_).good());
}

TEST_F(RecorderTest, VanishedDeviceStopsTheTakeAndKeepsIt) {
    winport::wave_in_faults::disconnectAfter(2 * 30000);
    orxc::Recorder recorder;
    ASSERT_TRUE(recorder.start(options()).ok());
    ASSERT_TRUE(waitFor([&] { return !recorder.recording(); }));
    const orxc::Take take = recorder.stop();
    EXPECT_EQ(take.frames, 30000);
    EXPECT_NE(take.stopReason.find("the input device went away"), std::string::npos)
        << take.stopReason;
    EXPECT_NE(take.stopReason.find("0.6 s recorded until then were kept"), std::string::npos)
        << take.stopReason;
    expectSignalPrefix(capture_test::readWav(takeFile_), 30000);
}

// A file size limit stands in for a full disk: the same failed write(2).
TEST_F(RecorderTest, FullDiskStopsTheTakeAndKeepsWhatFitted) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 44 + 2 * 20000 + 1;  // room for 20000 frames and half of one more
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    orxc::Recorder recorder;
    const orxc::Status started = recorder.start(options());
    const bool stopped = started.ok() && waitFor([&] { return !recorder.recording(); });
    const orxc::Take take = recorder.stop();
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(started.ok()) << started.error;
    ASSERT_TRUE(stopped);
    EXPECT_NE(take.stopReason.find("The take was stopped"), std::string::npos) << take.stopReason;
    EXPECT_NE(take.stopReason.find("File too large"), std::string::npos) << take.stopReason;
    EXPECT_EQ(take.frames, 20000);
    expectSignalPrefix(capture_test::readWav(takeFile_), 20000);
}

TEST_F(RecorderTest, RefusesToRecordOverAFileOrFromNoDevice) {
    {
        std::ofstream existing(takeFile_);
        existing << "keep me";
    }
    orxc::Recorder recorder;
    const orxc::Status over = recorder.start(options());
    EXPECT_FALSE(over.ok());
    EXPECT_NE(over.error.find("File exists"), std::string::npos) << over.error;
    std::ifstream kept(takeFile_);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    std::remove(takeFile_.c_str());

    orxc::RecordOptions none = options();
    none.device = 7;
    const orxc::Status missing = recorder.start(none);
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(std::ifstream(takeFile_).good());  // no empty take left behind
    EXPECT_FALSE(recorder.recording());
}

}  // namespace
