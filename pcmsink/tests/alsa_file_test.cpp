// Through real ALSA: the device is ALSA's file plugin, so what was played
// can be read back. The layer paces it at real time. Its output may be a
// FIFO, which gives a device that stops taking data (nobody reads) or whose
// other end goes away (the reader leaves).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>

#include "pcm_test_support.h"
#include "pcmsink/audio_player.h"

namespace {

using namespace pcmtest;

// True when a thread of this process is inside a system call for which
// `matches` answers true; it is given the call's number and its first
// argument (hexadecimal) as /proc shows them.
bool a_thread_is_in(const std::function<bool(long number, const std::string& first)>& matches) {
    std::unique_ptr<DIR, int (*)(DIR*)> tasks(opendir("/proc/self/task"), closedir);
    if (!tasks) return false;
    while (dirent* task = readdir(tasks.get())) {
        if (task->d_name[0] == '.') continue;
        std::ifstream syscall_file(std::string("/proc/self/task/") + task->d_name + "/syscall");
        long number = -1;
        std::string first;
        if ((syscall_file >> number >> first) && matches(number, first)) return true;
    }
    return false;
}

// True when a thread of this process sits in write(2) on a descriptor of
// that file: for a FIFO nobody reads, it is blocked there.
bool a_thread_is_blocked_writing_to(const std::string& path) {
    return a_thread_is_in([&](long number, const std::string& fd_text) {
        if (number != SYS_write) return false;
        const std::string fd = std::to_string(std::stol(fd_text, nullptr, 16));
        char target[4096];
        const ssize_t n = readlink(("/proc/self/fd/" + fd).c_str(), target, sizeof target);
        return n > 0 && std::string(target, n) == path;
    });
}

// True when a thread of this process sits in open(2): the file plugin
// opening a FIFO that nobody reads blocks there.
bool a_thread_is_blocked_opening() {
    return a_thread_is_in([](long number, const std::string&) {
#ifdef SYS_open
        if (number == SYS_open) return true;
#endif
        return number == SYS_openat;
    });
}

// For a device that breaks: writes until the player refuses, stops, checks
// that writes stay refused, and returns the standard error captured since
// the caller began capturing it.
std::string write_until_refused_and_stop(orxa::AudioPlayer& player) {
    const auto data = pattern(1000, 1);
    const bool broke = wait_until([&] { return !player.write_pcm(data.data(), 1000, true); });
    player.stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(broke);
    EXPECT_FALSE(player.write_pcm(data.data(), 1000, true));
    return err;
}

class AlsaFileTest : public testing::Test {
protected:
    void SetUp() override {
        vw::enable(false);
        path_ = "/tmp/pcmsink-alsa-" + std::to_string(getpid()) + ".raw";
        std::remove(path_.c_str());
        use_file(path_);
    }
    void TearDown() override {
        unsetenv("ORX_WAVEOUT_DEVICE");
        std::remove(path_.c_str());
    }
    static void use_file(const std::string& path) {
        const std::string device = "file:'" + path + "',raw";
        setenv("ORX_WAVEOUT_DEVICE", device.c_str(), 1);
    }
    std::vector<uint8_t> recorded() const {
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Plays the packets on a fresh player until they have all been handed
    // to the device, and checks that the file holds them.
    void expect_recorded_after_play(const std::vector<int>& lengths) {
        std::vector<std::vector<uint8_t>> expected;
        {
            orxa::AudioPlayer player;
            ASSERT_TRUE(player.play(2, 44100, 2));
            unsigned seed = 1;
            for (int len : lengths) {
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
    std::string path_;
};

TEST_F(AlsaFileTest, FileHoldsTheWrittenBytesInOrderAmidSilence) {
    expect_recorded_after_play({10000, 1000, 4096, 2500});
}

// A caller that waits for the cache to empty and then stops must lose
// nothing: the packet being cut into blocks stays counted until the device
// has its last block, and the count never rises while nobody writes.
TEST_F(AlsaFileTest, CacheEmptiesOnlyWhenTheDeviceHasEveryByte) {
    const auto second = pattern(176400, 7);  // one second
    std::vector<std::vector<uint8_t>> expected;
    append_blocks(second, expected);
    {
        orxa::AudioPlayer player;
        ASSERT_TRUE(player.play(2, 44100, 2));
        ASSERT_TRUE(player.write_pcm(second.data(), int(second.size()), true));
        auto poller = std::async(std::launch::async, [&] {
            int polls = 0, rises = 0, last = player.cached_bytes();
            const bool emptied = wait_until([&] {
                const int now = player.cached_bytes();
                ++polls;
                rises += now > last;
                last = now;
                return now == 0;
            });
            return std::make_tuple(emptied, polls, rises);
        });
        ASSERT_EQ(poller.wait_for(kDeadline), std::future_status::ready);
        const auto [emptied, polls, rises] = poller.get();
        player.stop();
        ASSERT_TRUE(emptied);
        EXPECT_GT(polls, 1);
        EXPECT_EQ(rises, 0);
    }
    const StreamMatch match = match_stream(recorded(), expected);
    ASSERT_TRUE(match.ok) << match.error;
    EXPECT_EQ(match.matched, expected.size());
}

// ALSA's null device has no clock; the position follows the pacer, which
// plays the format in real time: over any stretch it never runs ahead of the
// clock on the wall, and over a stretch where the device is kept fed it
// keeps up with it. A busy machine may let the device run dry now and then
// (which rightly holds the position back), so the stretches are measured
// until one ran fed; long blocks (256 ms) make that the rule.
TEST(AlsaNullDeviceTest, PlayedBytesGrowsAtTheFormatsRate) {
    vw::enable(false);
    setenv("ORX_WAVEOUT_DEVICE", "null", 1);
    constexpr int64_t kBytesPerSecond = 8000 * 2;
    constexpr int64_t kStretch = kBytesPerSecond / 2;
    {
        orxa::AudioPlayer player;
        ASSERT_TRUE(player.play(1, 8000, 2));
        ASSERT_TRUE(wait_until([&] { return player.played_bytes() > 0; }));
        std::vector<double> rates;
        while (rates.size() < 6 && (rates.empty() || rates.back() < 0.98)) {
            const auto start = std::chrono::steady_clock::now();
            const int64_t first = player.played_bytes();
            ASSERT_TRUE(wait_until([&] { return player.played_bytes() >= first + kStretch; }));
            const int64_t last = player.played_bytes();
            const auto end = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(end - start).count();
            rates.push_back(double(last - first) / seconds / kBytesPerSecond);
        }
        for (double rate : rates) EXPECT_LE(rate, 1.02) << testing::PrintToString(rates);
        EXPECT_GE(rates.back(), 0.98) << "no stretch kept up: " << testing::PrintToString(rates);
        player.stop();
        EXPECT_EQ(player.played_bytes(), 0);
    }
    unsetenv("ORX_WAVEOUT_DEVICE");
}

struct UnwritableCase {
    const char* name;
    std::string (*make_path)(const std::string& scratch);  // under a scratch dir
    const char* cause;
};

class UnwritableFileTest : public AlsaFileTest,
                           public testing::WithParamInterface<UnwritableCase> {};

// The file plugin opens such a device and then writes to a descriptor it
// never got; the failure must name the real cause, once, and the playback
// must stay broken.
TEST_P(UnwritableFileTest, FailureNamesTheCause) {
    const std::string scratch = testing::TempDir() + "pcmsink-unwritable-" +
                                std::to_string(getpid()) + "-" + GetParam().name;
    ASSERT_EQ(mkdir(scratch.c_str(), 0755), 0) << strerror(errno);
    const std::string file = GetParam().make_path(scratch);
    if (access(scratch.c_str(), W_OK) == 0 && std::string(GetParam().name) == "ReadOnlyDir") {
        rmdir(scratch.c_str());
        GTEST_SKIP() << "running with the right to write anywhere";
    }
    use_file(file);
    {
        orxa::AudioPlayer player;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(player.play(2, 44100, 2));
        const std::string err = write_until_refused_and_stop(player);
        EXPECT_NE(err.find("[waveout] cannot write " + file + ": " + GetParam().cause + "\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("Bad file descriptor"), std::string::npos) << err;
        EXPECT_NE(err.find("[audio wav] write failed"), std::string::npos) << err;
    }
    std::remove((scratch + "/file").c_str());
    chmod(scratch.c_str(), 0755);
    rmdir(scratch.c_str());
}

INSTANTIATE_TEST_SUITE_P(Paths, UnwritableFileTest,
                         testing::Values(UnwritableCase{"MissingDir",
                                                        [](const std::string& scratch) {
                                                            return scratch + "/missing/out.raw";
                                                        },
                                                        "No such file or directory"},
                                         UnwritableCase{"UnderAFile",
                                                        [](const std::string& scratch) {
                                                            std::ofstream(scratch + "/file") << "x";
                                                            return scratch + "/file/out.raw";
                                                        },
                                                        "Not a directory"},
                                         UnwritableCase{"ReadOnlyDir",
                                                        [](const std::string& scratch) {
                                                            chmod(scratch.c_str(), 0555);
                                                            return scratch + "/out.raw";
                                                        },
                                                        "Permission denied"}),
                         [](const testing::TestParamInfo<UnwritableCase>& info) {
                             return info.param.name;
                         });

// The device's output is a FIFO whose reader end the test holds. The pipe
// is made small, so that it fills at once.
class FifoDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        vw::enable(false);
        fifo_ = testing::TempDir() + "pcmsink-fifo-" + std::to_string(getpid());
        std::remove(fifo_.c_str());
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0) << strerror(errno);
        // Held open without reading, so that the device can open it for writing.
        reader_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader_, 0) << strerror(errno);
        fcntl(reader_, F_SETPIPE_SZ, 4096);
        const std::string device = "file:'" + fifo_ + "',raw";
        setenv("ORX_WAVEOUT_DEVICE", device.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ORX_WAVEOUT_DEVICE");
        close_reader();
        std::remove(fifo_.c_str());
    }
    void close_reader() {
        if (reader_ >= 0) close(reader_);
        reader_ = -1;
    }
    int unread() const {
        int bytes = 0;
        return ioctl(reader_, FIONREAD, &bytes) == 0 ? bytes : -1;
    }
    // Reads until every writer has closed the FIFO: the device thread, even
    // one that was left behind in a blocked write, got to its end.
    bool read_to_the_end() {
        char buffer[65536];
        return wait_until([&] {
            for (;;) {
                const ssize_t n = read(reader_, buffer, sizeof buffer);
                if (n > 0) continue;
                return n == 0;
            }
        });
    }
    std::string fifo_;
    int reader_ = -1;
};

enum class Ending { Stop, Destroy };

class StuckFifoTest : public FifoDeviceTest, public testing::WithParamInterface<Ending> {};

// Nobody reads: the device thread blocks inside the file plugin's write.
// Ending the playback must not wait for it, a new playback must work, and
// the thread that was left behind must finish cleanly once the FIFO drains.
TEST_P(StuckFifoTest, EndingThePlaybackDoesNotWaitForTheDevice) {
    auto player = std::make_unique<orxa::AudioPlayer>();
    ASSERT_TRUE(player->play(2, 44100, 2));
    const auto data = pattern(8192, 3);
    ASSERT_TRUE(player->write_pcm(data.data(), int(data.size()), true));
    ASSERT_TRUE(wait_until([&] { return a_thread_is_blocked_writing_to(fifo_); }));

    testing::internal::CaptureStderr();
    auto ending = std::async(std::launch::async, [&] {
        if (GetParam() == Ending::Stop) {
            player->stop();
        } else {
            player.reset();
        }
    });
    const bool ended = ending.wait_for(2s) == std::future_status::ready;
    if (!ended) {
        ASSERT_TRUE(read_to_the_end());  // lets the test finish
    }
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ended);

    const std::string recording = "/tmp/pcmsink-after-fifo-" + std::to_string(getpid()) + ".raw";
    std::remove(recording.c_str());
    setenv("ORX_WAVEOUT_DEVICE", ("file:'" + recording + "',raw").c_str(), 1);
    if (!player) player = std::make_unique<orxa::AudioPlayer>();
    ASSERT_TRUE(player->play(2, 44100, 2));
    const auto after = pattern(3000, 4);
    ASSERT_TRUE(player->write_pcm(after.data(), int(after.size()), true));
    ASSERT_TRUE(wait_until([&] { return player->cached_bytes() == 0; }));
    player->stop();
    std::ifstream in(recording, std::ios::binary);
    const std::vector<uint8_t> played(std::istreambuf_iterator<char>(in), {});
    std::remove(recording.c_str());
    const StreamMatch match = match_stream(played, {as_bytes(after)});
    EXPECT_TRUE(match.ok) << match.error;
    EXPECT_EQ(match.matched, 1u);

    EXPECT_TRUE(read_to_the_end());
}

INSTANTIATE_TEST_SUITE_P(Endings, StuckFifoTest, testing::Values(Ending::Stop, Ending::Destroy),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return info.param == Ending::Stop ? "Stop" : "Destroy";
                         });

// The reader goes away: the next write to the FIFO raises SIGPIPE, which
// must not end the process; the playback breaks like any failed device.
TEST_F(FifoDeviceTest, ReaderLeavingBreaksThePlaybackNotTheProcess) {
    orxa::AudioPlayer player;
    ASSERT_TRUE(player.play(2, 44100, 2));
    ASSERT_TRUE(wait_until([&] { return unread() > 0; }));
    close_reader();

    testing::internal::CaptureStderr();
    const std::string err = write_until_refused_and_stop(player);
    EXPECT_NE(err.find("[waveout] cannot write " + fifo_ + ": Broken pipe\n"), std::string::npos)
        << err;
}

// The device's output is a FIFO that nobody reads: the file plugin blocks in
// open(2) while the device opens, for as long as no reader comes. play()
// gives the device up and fails, and so does a second play() rather than
// hang on the same device; the open left behind ends once a reader comes.
TEST(FifoWithoutReaderTest, PlayFailsInsteadOfWaitingForTheOpen) {
    vw::enable(false);
    const std::string fifo = testing::TempDir() + "pcmsink-noreader-" + std::to_string(getpid());
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << strerror(errno);
    const std::string device = "file:'" + fifo + "',raw";
    setenv("ORX_WAVEOUT_DEVICE", device.c_str(), 1);
    int reader = -1;
    // A reader lets the blocked open go on (and the test end).
    auto let_the_open_go_on = [&] {
        if (reader < 0) reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };

    testing::internal::CaptureStderr();
    {
        orxa::AudioPlayer player;
        for (int attempt = 1; attempt <= 2; ++attempt) {
            auto playing = std::async(std::launch::async, [&] { return player.play(2, 44100, 2); });
            const bool returned = playing.wait_for(kDeadline) == std::future_status::ready;
            if (!returned) let_the_open_go_on();
            EXPECT_TRUE(returned) << "attempt " << attempt;
            EXPECT_FALSE(playing.get()) << "attempt " << attempt;
        }
        EXPECT_FALSE(player.write_pcm(pattern(1000, 1).data(), 1000, true));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[waveout] the device " + device + " did not open within"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("CWaveOut::Open - Failed, err="), std::string::npos) << err;

    let_the_open_go_on();
    ASSERT_GE(reader, 0) << strerror(errno);
    EXPECT_TRUE(wait_until([] { return !a_thread_is_blocked_opening(); }));
    close(reader);
    unsetenv("ORX_WAVEOUT_DEVICE");
    std::remove(fifo.c_str());
}

}  // namespace
