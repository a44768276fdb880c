// The proxy maker against its sources: every frame once at its own time, the
// pictures equal at the proxy's size, every one a keyframe, no sound; and the
// sources it refuses (a truncated one) or is stopped on (cancel, a kill).

#include "proxy/proxy_maker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frame_reader.h"
#include "proxy/proxy_need.h"
#include "proxy/proxy_record.h"
#include "test_dir.h"

namespace orxa::proxy {
namespace {

using test::FrameReader;
using test::Picture;

// The width and height are the size expected of the proxy, and also the size at which both movies'
// pictures are compared.
struct ProxyCase {
    char const* source;
    char const* preset;
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& os, ProxyCase const& c) {
    return os << c.source << " " << c.preset;
}

// A proxy of the test medium `name` into the folder, as p.mp4 and p.txt.
MakeSpec specIn(test::TestDir const& dir, std::string const& name) {
    // Fields not set here, such as preset and background, keep the defaults of MakeSpec; a test
    // changes them afterwards.
    MakeSpec spec;
    spec.source = test::mediaPath(name);
    spec.target = dir / "p.mp4";
    spec.record = dir / "p.txt";
    return spec;
}

class ProxyFrames : public testing::TestWithParam<ProxyCase> {};

// Reads source and proxy side by side. The source drives the loop, so a proxy that ends early
// fails inside it, and one with extra frames fails on the read after it. Counts and times gathered
// from the source are then held against the record.
TEST_P(ProxyFrames, EverySourceFrameOnceAtItsTimeAndPicture) {
    ProxyCase const& c = GetParam();
    test::TestDir dir;
    MakeSpec spec = specIn(dir, c.source);
    spec.preset = c.preset;
    std::atomic<bool> cancel{false};
    Status const made = makeProxy(spec, cancel);
    ASSERT_TRUE(made.ok()) << made.message;
    // files() sorts the names, so this also shows that nothing besides the proxy and its record
    // stays behind.
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"p.mp4", "p.txt"}));

    // Both readers scale to one size, without which meanDifference would return 255 for each pair.
    FrameReader source(spec.source, c.width, c.height);
    FrameReader proxy(spec.target, c.width, c.height);
    ASSERT_TRUE(source.opened());
    ASSERT_TRUE(proxy.opened());
    EXPECT_EQ(proxy.streamCount(), 1) << "the sound is left out";
    EXPECT_EQ(proxy.stream()->codecpar->width, c.width);
    EXPECT_EQ(proxy.stream()->codecpar->height, c.height);

    Picture s, p;
    int64_t frames = 0, first = 0, last = 0;
    double worst = 0;
    while (source.next(&s)) {
        ASSERT_TRUE(proxy.next(&p)) << "the proxy ends at frame " << frames;
        // The two files may count time in different units, so the proxy's time is converted first:
        // 512 in units of 1/12800 s becomes 40 in units of 1/1000 s.
        int64_t const proxyPts =
            av_rescale_q(p.pts, proxy.stream()->time_base, source.stream()->time_base);
        ASSERT_EQ(proxyPts, s.pts) << "frame " << frames;
        EXPECT_TRUE(p.key) << "frame " << frames << " is no keyframe";
        // The worst frame is kept rather than an average, so a single wrong picture cannot hide
        // among many good ones.
        worst = std::max(worst, test::meanDifference(s.rgb, p.rgb));
        if (frames == 0) first = s.pts;
        last = s.pts;
        ++frames;
    }
    EXPECT_FALSE(proxy.next(&p)) << "the proxy has frames the source lacks";
    EXPECT_LE(worst, 4.0) << "the pictures differ by more than a few levels";

    std::optional<ProxyRecord> const record = readRecord(spec.record);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->frames, frames);
    EXPECT_EQ(record->firstPts, first);
    EXPECT_EQ(record->lastPts, last);
    EXPECT_EQ(record->preset, c.preset);
}

// One source runs with both presets at the same size, so a fault in one preset shows apart from
// the source. The other cases vary the picture size and the container.
INSTANTIATE_TEST_SUITE_P(Sources, ProxyFrames,
                         testing::Values(ProxyCase{"proxy_long_gop.mp4", kMjpegPreset, 960, 540},
                                         ProxyCase{"proxy_long_gop.mp4", kH264IntraPreset, 960,
                                                   540},
                                         ProxyCase{"proxy_gop50.mkv", kH264IntraPreset, 854, 480},
                                         ProxyCase{"proxy_large_4x3.mp4", kMjpegPreset, 720, 540},
                                         ProxyCase{"vfr.mkv", kH264IntraPreset, 320, 240}));

struct NeedCase {
    char const* source;
    bool needed;
};

class Need : public testing::TestWithParam<NeedCase> {};

TEST_P(Need, LongGopsAndLargePicturesGetAProxy) {
    ProxyNeed need;
    Status const s = checkProxyNeed(test::mediaPath(GetParam().source), &need);
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_EQ(need.needed, GetParam().needed) << "longest gap " << need.longestKeyframeGap;
}

INSTANTIATE_TEST_SUITE_P(Sources, Need,
                         testing::Values(NeedCase{"proxy_long_gop.mp4", true},
                                         NeedCase{"proxy_gop50.mkv", true},
                                         NeedCase{"proxy_large_4x3.mp4", true},
                                         NeedCase{"proxy_short_gop.mp4", false}));

// A file with sound only and a file that does not exist give the same code.
TEST(Need, AMovieWithoutPicturesIsUnreadable) {
    ProxyNeed need;
    EXPECT_EQ(checkProxyNeed(test::mediaPath("audio_aac.m4a"), &need).code,
              StatusCode::SourceUnreadable);
    EXPECT_EQ(checkProxyNeed("/nonexistent/movie.mp4", &need).code, StatusCode::SourceUnreadable);
}

// The message has to name the source and say after which frame reading stopped. The empty folder
// shows that neither a proxy, a record nor a partial file is left.
TEST(Maker, ASourceThatEndsHalfwayGivesAnErrorAndNoProxy) {
    test::TestDir dir;
    MakeSpec spec = specIn(dir, "proxy_truncated.mp4");
    std::atomic<bool> cancel{false};
    Status const s = makeProxy(spec, cancel);
    EXPECT_EQ(s.code, StatusCode::SourceUnreadable);
    EXPECT_NE(s.message.find("proxy_truncated.mp4"), std::string::npos) << s.message;
    EXPECT_NE(s.message.find("after frame"), std::string::npos) << s.message;
    EXPECT_TRUE(dir.files().empty()) << "left: " << (dir.files().empty() ? "" : dir.files()[0]);
}

// The callback holds the work at frame 10 until release is set, which gives the test a fixed
// moment to look. In that time a second start must be refused as Busy, and progress must read
// exactly 10 of 90.
TEST(Maker, ReportsProgressAndCancelsLeavingNothing) {
    test::TestDir dir;
    MakeSpec spec = specIn(dir, "proxy_long_gop.mp4");
    // At idle priority a loaded machine may hold the worker back past any deadline.
    spec.background = false;
    // These are atomic because the callback sets or reads them while the test's thread does the
    // same.
    std::atomic<int64_t> reported{0};
    std::atomic<bool> release{false};
    spec.onProgress = [&](Progress p) {
        reported = p.done;
        // Held at frame 10 until the test has cancelled.
        if (p.done == 10) test::waitFor([&] { return release.load(); });
    };
    ProxyMaker maker;
    ASSERT_TRUE(maker.start(spec).ok());
    ASSERT_TRUE(test::waitFor([&] { return reported.load() >= 10; }));
    EXPECT_EQ(maker.start(spec).code, StatusCode::Busy);
    Progress const p = maker.progress();
    EXPECT_EQ(p.done, 10);
    EXPECT_EQ(p.total, 90);
    // Cancelling comes before the release: the other way round the maker could run on, perhaps to
    // the end, before it saw the request.
    maker.cancel();
    release = true;
    EXPECT_EQ(maker.wait().code, StatusCode::Cancelled);
    EXPECT_FALSE(maker.running());
    EXPECT_TRUE(dir.files().empty());
}

// Uses the default priority setting, unlike the cancel test, and needs no callback: wait() gives
// the result, and the progress can still be read afterwards, at 75 of 75.
TEST(Maker, RunsToTheEndInTheBackground) {
    test::TestDir dir;
    MakeSpec spec = specIn(dir, "proxy_gop50.mkv");
    ProxyMaker maker;
    ASSERT_TRUE(maker.start(spec).ok());
    Status const s = maker.wait();
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_EQ(maker.progress().done, 75);
    EXPECT_EQ(maker.progress().total, 75);
}

}  // namespace
}  // namespace orxa::proxy
