// The lossless cut's sound, mixed and encoded on a thread of its own beside
// the cut's pictures: every frame's sound asked for once, in order, off the
// cut's thread, all of it in the file; a failure or a cancel on that thread
// ends the cut with its status and leaves no file.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "encode/lossless_cut.h"
#include "ffref/stream.h"
#include "test_media.h"

namespace {

using namespace encode_test;
using namespace orxa::encode;

int const kRate = 48000;
int const kPerFrame = kRate / 25;  // the source runs at 25 frames a second

std::string media(std::string const& name) {
    char const* dir = std::getenv("ORX_MEDIA_DIR");
    return std::string(dir ? dir : "media") + "/" + name;
}

// Who asked for which frame's sound, and what it gave.
struct SoundLog {
    std::mutex mutex;
    std::vector<int64_t> frames;
    std::vector<std::thread::id> threads;
    ff::FramePtr samples;
};

CutSpec cutWithSound(std::string const& path, char const* preset, SoundLog* log,
                     std::function<Status(int64_t)> const& before = {}) {
    CutSpec spec;
    spec.source = media("cut_gop25.mp4");
    spec.path = path;
    spec.ranges = {{10, 60}, {80, 140}};
    CutSound sound;
    sound.format = AudioSpec{kRate, 2, AV_SAMPLE_FMT_FLTP};
    sound.preset = preset;
    sound.frame = [log, before](int64_t frame, AVFrame const** samples, int64_t* first) {
        if (before)
            if (Status s = before(frame); !s.ok()) return s;
        std::lock_guard<std::mutex> lock(log->mutex);
        log->frames.push_back(frame);
        log->threads.push_back(std::this_thread::get_id());
        log->samples = makeSound(AV_SAMPLE_FMT_FLTP, 2, kRate, frame * kPerFrame, kPerFrame);
        *samples = log->samples.get();
        *first = frame * kPerFrame;
        return Status{};
    };
    spec.sound = std::move(sound);
    return spec;
}

int64_t soundSamples(std::string const& path) {
    int64_t samples = 0;
    ffref::Stream sound(path, AVMEDIA_TYPE_AUDIO);
    EXPECT_TRUE(sound.ok()) << path;
    if (sound.ok())
        sound.decodeAll([&](AVFrame* f, ff::Rational) {
            samples += f->nb_samples;
            return true;
        });
    return samples;
}

TEST(CutSound, IsAskedForOnceAFrameInOrderOffTheCutsThreadAndAllWritten) {
    TempDir dir;
    SoundLog log;
    // FLAC in Matroska keeps the count exact (AAC would add its priming).
    std::string const path = dir.file("cut.mkv");
    Status s = losslessCut(cutWithSound(path, "lossless", &log));
    ASSERT_TRUE(s.ok()) << s.message;
    int64_t const frames = 50 + 60;
    ASSERT_EQ(log.frames.size(), size_t(frames));
    for (int64_t n = 0; n < frames; ++n) EXPECT_EQ(log.frames[size_t(n)], n);
    for (std::thread::id id : log.threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(soundSamples(path), frames * kPerFrame);
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"cut.mkv"});
}

struct StopCase {
    char const* name;
    int64_t atFrame;
    bool cancel;  // a cancel from outside, or else a failure of the sound
};

class CutSoundStop : public testing::TestWithParam<StopCase> {};

TEST_P(CutSoundStop, EndsTheCutWithItsStatusAndLeavesNoFile) {
    TempDir dir;
    SoundLog log;
    std::atomic<bool> cancel{false};
    StopCase const c = GetParam();
    CutSpec spec = cutWithSound(dir.file("cut.mp4"), "h264", &log, [&](int64_t frame) {
        if (frame != c.atFrame) return Status{};
        if (c.cancel) {
            cancel = true;
            return Status{};
        }
        return Status::failure(StatusCode::BadInput, "the mix broke");
    });
    spec.cancel = &cancel;
    Status s = losslessCut(spec);
    if (c.cancel) {
        EXPECT_EQ(s.code, StatusCode::Cancelled) << s.message;
    } else {
        EXPECT_EQ(s.code, StatusCode::BadInput);
        EXPECT_EQ(s.message, "the mix broke");
    }
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(AtTheStartInTheMiddleAndAtTheLastFrame, CutSoundStop,
                         testing::Values(StopCase{"FailureFirst", 0, false},
                                         StopCase{"FailureMidway", 55, false},
                                         StopCase{"FailureLast", 109, false},
                                         StopCase{"CancelFirst", 0, true},
                                         StopCase{"CancelMidway", 55, true}),
                         [](testing::TestParamInfo<StopCase> const& i) { return i.param.name; });

}  // namespace
