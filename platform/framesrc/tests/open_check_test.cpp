// Why a file does or does not open: each kind of file that is no movie gets its
// own answer, pipes and devices are refused without reading them, and a
// stream no decoder reads is named by its codec tag.

#include "ff/open_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ff/decoder.h"
#include "ff/movie.h"
#include "log_capture.h"
#include "media_env.h"

namespace {

using fstest::mediaPath;

// A folder of the test's own for the files the table makes.
class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/open_check_XXXXXX";
        dir_ = ::mkdtemp(name) ? name : "";
    }
    ~Scratch() {
        if (!dir_.empty())
            std::system(("chmod -R u+rwx '" + dir_ + "'; rm -rf '" + dir_ + "'").c_str());
    }
    std::string path(std::string const& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// The check on another thread, so that a check that blocks fails the test
// instead of hanging it (the thread is left behind then).
ff::OpenCheck checkWithin(std::string const& path, std::chrono::seconds deadline, bool* answered) {
    auto result = std::make_shared<std::promise<ff::OpenCheck>>();
    std::future<ff::OpenCheck> answer = result->get_future();
    std::thread([path, result] {
        result->set_value(ff::checkOpen(path.c_str(), nullptr));
    }).detach();
    *answered = answer.wait_for(deadline) == std::future_status::ready;
    return *answered ? answer.get() : ff::OpenCheck();
}

struct CheckCase {
    char const* name;
    std::function<std::string(Scratch const&)> make;  // the file, made for the case
    ff::OpenProblem problem;
    char const* videoTag;  // the undecodable video stream's tag; "" for none
    char const* audioTag;
};
void PrintTo(CheckCase const& c, std::ostream* os) { *os << c.name; }

std::string media(char const* name) { return mediaPath(name); }

std::string fifo(Scratch const& s) {
    std::string const path = s.path("pipe.mp4");
    return ::mkfifo(path.c_str(), 0600) == 0 ? path : "";
}

std::string cutShort(Scratch const& s) {
    // The sample's moov box cut short: a known container that cannot be read.
    std::ifstream in(media("sample.mp4"), std::ios::binary);
    std::string head(4096, '\0');
    in.read(&head[0], head.size());
    std::string const path = s.path("cut.mp4");
    std::ofstream(path, std::ios::binary).write(head.data(), in.gcount());
    return path;
}

CheckCase const kCases[] = {
    {"Missing", [](Scratch const& s) { return s.path("none/movie.mp4"); }, ff::OpenProblem_Missing,
     "", ""},
    {"Folder", [](Scratch const& s) { return s.path(""); }, ff::OpenProblem_Folder, "", ""},
    {"Empty", [](Scratch const&) { return media("empty.mp4"); }, ff::OpenProblem_Empty, "", ""},
    {"Fifo", fifo, ff::OpenProblem_NotRegular, "", ""},
    {"DevZero", [](Scratch const&) { return std::string("/dev/zero"); }, ff::OpenProblem_Device, "",
     ""},
    {"DevUrandom", [](Scratch const&) { return std::string("/dev/urandom"); },
     ff::OpenProblem_Device, "", ""},
    {"Text", [](Scratch const&) { return media("not_media.mp4"); }, ff::OpenProblem_NoMedia, "",
     ""},
    {"CutShort", cutShort, ff::OpenProblem_Damaged, "", ""},
    {"UnknownVideoOnly", [](Scratch const&) { return media("unknown_video_only.avi"); },
     ff::OpenProblem_Undecodable, "QQZZ", ""},
    {"UnknownCodecs", [](Scratch const&) { return media("unknown_codecs.avi"); },
     ff::OpenProblem_Undecodable, "QQZZ", "0x7777"},
    {"UnknownVideoWithSound", [](Scratch const&) { return media("unknown_video.avi"); },
     ff::OpenProblem_None, "QQZZ", ""},
    {"Movie", [](Scratch const&) { return media("h264_bframes.mp4"); }, ff::OpenProblem_None, "",
     ""},
    {"UnknownSoundWithVideo", [](Scratch const&) { return media("unknown_sound.avi"); },
     ff::OpenProblem_None, "", "0x7777"},
};

class OpenCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(OpenCheckTest, SaysWhatTheFileIsWithoutWaitingOnIt) {
    Scratch scratch;
    std::string const path = GetParam().make(scratch);
    ASSERT_FALSE(path.empty());
    bool answered = false;
    ff::OpenCheck const check = checkWithin(path, std::chrono::seconds(20), &answered);
    ASSERT_TRUE(answered) << "the check of " << path << " did not return";
    EXPECT_EQ(check.problem, GetParam().problem) << check.cause;
    EXPECT_EQ(check.undecodableVideo.tag, GetParam().videoTag);
    EXPECT_EQ(check.undecodableAudio.tag, GetParam().audioTag);
    if (*GetParam().videoTag) {
        EXPECT_EQ(check.undecodableVideo.codec, "none");
    }
    EXPECT_FALSE(GetParam().problem != ff::OpenProblem_None && check.cause.empty());
    // The movie functions agree: a context exactly when the file opens.
    EXPECT_EQ(ff::getMovieInfo(path.c_str(), nullptr) != nullptr,
              GetParam().problem == ff::OpenProblem_None);
}

INSTANTIATE_TEST_SUITE_P(Files, OpenCheckTest, ::testing::ValuesIn(kCases),
                         [](auto const& info) { return std::string(info.param.name); });

TEST(OpenCheck, AFileInAFolderThatCannotBeSearchedIsUnreachableNotMissing) {
    if (::geteuid() == 0) GTEST_SKIP() << "the super-user searches every folder";
    Scratch scratch;
    std::string const folder = scratch.path("closed");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    std::ofstream(folder + "/movie.mp4") << "x";
    ASSERT_EQ(::chmod(folder.c_str(), 0600), 0);
    ff::OpenCheck const check = ff::checkOpen((folder + "/movie.mp4").c_str(), nullptr);
    EXPECT_EQ(check.problem, ff::OpenProblem_Unreachable) << check.cause;
}

TEST(OpenCheck, TheContainerAndCodecsOfAnUndecodableFileAreNamed) {
    ff::OpenCheck const check = ff::checkOpen(media("unknown_codecs.avi").c_str(), nullptr);
    EXPECT_EQ(check.container, "AVI (Audio Video Interleaved)");
    EXPECT_EQ(check.codecs, std::vector<std::string>{"none"});
}

// The sound of a movie whose pictures cannot be decoded still plays; FFmpeg's
// complaint about the pictures comes once, however often the file is opened.
TEST(OpenCheck, UndecodablePicturesAreLeftOutAndComplainedAboutOnce) {
    fstest::LogCapture capture;
    std::string const path = media("unknown_video.avi");
    ff::MovieCtx const* movie = ff::getMovieInfo(path.c_str(), nullptr);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->videoCount_, 0);
    ASSERT_EQ(movie->audioCount_, 1);
    ASSERT_EQ(movie->streamCount_, 2);
    EXPECT_EQ(movie->streams_[0]->type_, ff::MediaType_Video);
    EXPECT_FALSE(movie->streams_[0]->decodable_);
    for (int i = 0; i < 3; ++i) {
        ff::FFDecoder decoder;  // each opens the file again
        ASSERT_TRUE(decoder.open(movie->streams_[movie->audioIndex_[0]]));
        ff::RequireAudioFrame request;
        request.start_ = ff::Rational{500 * i, 1000};
        request.end_ = ff::Rational{500 * i + 200, 1000};
        request.format_ = ff::SampleFormat_S16;
        request.sampleRate_ = 44100;
        request.channels_ = 1;
        EXPECT_TRUE(decoder.getAudioFrame(request));
        ff::checkOpen(path.c_str(), nullptr);
    }
    int complaints = 0;
    for (auto const& line : capture.lines())
        complaints += line.second.find("QQZZ") != std::string::npos;
    EXPECT_LE(complaints, 1);
}

// Callers that ask about a file at once (the editor's scan reads a movie's
// information and its first picture side by side) share one probe: one
// context, and FFmpeg's complaint about the file once.
TEST(OpenCheck, CallersAskingAtOnceShareOneProbe) {
    Scratch scratch;
    std::string const path = scratch.path("fresh.avi");
    {
        std::ifstream in(media("unknown_video.avi"), std::ios::binary);
        std::ofstream(path, std::ios::binary) << in.rdbuf();
    }
    fstest::LogCapture capture;
    constexpr int kCallers = 4;
    std::vector<ff::MovieCtx const*> found(kCallers, nullptr);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&, i] { found[i] = ff::getMovieInfo(path.c_str(), nullptr); });
    for (std::thread& t : callers) t.join();
    ASSERT_NE(found[0], nullptr);
    for (ff::MovieCtx const* movie : found) EXPECT_EQ(movie, found[0]);
    int complaints = 0;
    for (auto const& line : capture.lines())
        complaints += line.second.find("unknown codec") != std::string::npos;
    EXPECT_EQ(complaints, 1);
}

}  // namespace
