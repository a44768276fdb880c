// The lossless cut: every frame of the ranges exactly once and in order,
// frames of whole groups bit for bit the source's, re-encoded edge frames
// close to it, a file that decodes without an error; sources that cannot be
// cut by packet are named with the reason.

#include "encode/lossless_cut.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "ffref/stream.h"
#include "run_program.h"
#include "test_media.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using namespace encode_test;
using namespace orxa::encode;

// Cuts sample movies with losslessCut, decodes both source and result, and compares them picture
// by picture. The test works out for itself which frames lie in groups that a range covers whole:
// those must match byte for byte and add up to the report's copied count, while the others only
// have to come close. The remaining tests cover refused sources and ranges, an existing target and
// a cancel, mostly by the status code and by what is left in a fresh temporary folder. Ranges are
// half-open, so an end frame is not part of the cut.
std::string media(std::string const& name) {
    char const* dir = std::getenv("ORX_MEDIA_DIR");
    return std::string(dir ? dir : "media") + "/" + name;
}

CutSpec cutOf(std::string const& source, std::string const& path,
              std::vector<FrameRange> const& ranges) {
    CutSpec spec;
    spec.source = media(source);
    spec.path = path;
    spec.ranges = ranges;
    return spec;
}

// Every picture of the file's video, decoded, as bytes.
std::vector<std::vector<uint8_t>> decodeAll(std::string const& path, AVPixelFormat* format,
                                            std::vector<ff::Rational>* starts = nullptr) {
    std::vector<std::vector<uint8_t>> pictures;
    ffref::Stream video(path, AVMEDIA_TYPE_VIDEO);
    video.decodeAll([&](AVFrame* frame, ff::Rational start) {
        *format = AVPixelFormat(frame->format);
        // The bytes are copied out because the comparison needs all pictures of both files at
        // once, after decoding has ended.
        pictures.push_back(pictureBytes(frame));
        if (starts) starts->push_back(start);
        return true;
    });
    return pictures;
}

// Peak signal to noise ratio of two pictures' bytes, in dB.
double psnr(std::vector<uint8_t> const& a, std::vector<uint8_t> const& b, int depth) {
    double sum = 0;
    // Counts samples, not bytes: a sample deeper than 8 bits takes two bytes but adds one to n.
    size_t n = 0;
    if (depth > 8) {
        for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2, ++n) {
            // The low byte comes first: bytes 0x34 and 0x02 make 0x0234, or 564.
            double const d = double(a[i] | a[i + 1] << 8) - double(b[i] | b[i + 1] << 8);
            sum += d * d;
        }
    } else {
        for (; n < a.size() && n < b.size(); ++n) sum += double(a[n] - b[n]) * (a[n] - b[n]);
    }
    // 255 for 8 bits, 1023 for 10.
    double const peak = double((1 << depth) - 1);
    // Identical pictures have no noise and would divide by zero, so they get a fixed 99 dB, well
    // above the limit the test asks for.
    return sum == 0 ? 99.0 : 10 * std::log10(peak * peak * double(n) / sum);
}

struct CutCase {
    char const* source;
    char const* out;
    int gop;  // frames from one IDR picture to the next
    std::vector<FrameRange> ranges;
};

class LosslessCut : public testing::TestWithParam<CutCase> {};

TEST_P(LosslessCut, GivesEveryFrameOnceCopiedGroupsIdenticalAndEdgesClose) {
    CutCase const c = GetParam();
    TempDir dir;
    CutSpec spec = cutOf(c.source, dir.file(c.out), c.ranges);
    CutReport report;
    Status const s = losslessCut(spec, &report);
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{c.out});

    AVPixelFormat sourceFormat = AV_PIX_FMT_NONE, cutFormat = AV_PIX_FMT_NONE;
    std::vector<ff::Rational> starts;
    auto const source = decodeAll(spec.source, &sourceFormat);
    auto const cut = decodeAll(spec.path, &cutFormat, &starts);
    EXPECT_EQ(cutFormat, sourceFormat);
    int const depth = av_pix_fmt_desc_get(sourceFormat)->comp[0].depth;

    // The frames expected, with whether their group is copied whole.
    std::vector<std::pair<int64_t, bool>> expected;
    int64_t copied = 0;
    for (FrameRange const& r : c.ranges)
        for (int64_t i = r.first; i < r.end; ++i) {
            // Integer division rounds down to the group's first frame. For the range 10 to 60 with
            // groups of 25, frame 12 belongs to group 0, which starts before the range, and frame
            // 55 to group 50, which ends after it; both are encoded. Frame 30 belongs to group 25,
            // which fits, so 25 to 49 are copied.
            int64_t const group = i / c.gop * c.gop;
            bool const whole = group >= r.first && group + c.gop <= r.end;
            expected.emplace_back(i, whole);
            copied += whole;
        }
    // For mid.mp4 from cut_gop25.mp4, the ranges 10-60 and 100-150 give 25 + 50 = 75 copied
    // frames; of 104 frames in all, 29 are encoded.
    EXPECT_EQ(report.copiedFrames, copied);
    EXPECT_EQ(report.encodedFrames, int64_t(expected.size()) - copied);
    // Must stop the test on a mismatch, since the loop below indexes cut by the expected
    // positions.
    ASSERT_EQ(cut.size(), expected.size());
    for (size_t j = 0; j < expected.size(); ++j) {
        auto const [i, whole] = expected[j];
        if (whole)
            EXPECT_TRUE(cut[j] == source[size_t(i)]) << "frame " << j << " (source " << i << ")";
        else
            EXPECT_GE(psnr(cut[j], source[size_t(i)], depth), 45.0)
                << "frame " << j << " (source " << i << ")";
    }
    // Frame j starts at j frames (Matroska: to the millisecond).
    ffref::Stream video(spec.path, AVMEDIA_TYPE_VIDEO);
    AVRational const rate = video.stream()->avg_frame_rate;
    // Rounding absorbs Matroska's millisecond times: at 30000/1001, frame 1 starts at 0.0334 s, is
    // stored as 0.033 s, and comes back as 0.989, which rounds to 1.
    for (size_t j = 0; j < starts.size(); ++j)
        EXPECT_EQ(llround(starts[j].toDouble() * rate.num / rate.den), int64_t(j)) << "frame " << j;

    // FFmpeg decodes the whole file without a complaint.
    ProgramResult const check =
        runProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", spec.path, "-f", "null", "-"},
                   [] { dup2(STDOUT_FILENO, STDERR_FILENO); });
    EXPECT_EQ(check.exitCode, 0);
    // ffmpeg can meet decoding errors and still exit with 0. It reports them on stderr, which the
    // hook above joins to stdout, so the output has to be empty as well.
    EXPECT_EQ(check.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, LosslessCut,
    testing::Values(
        // On group boundaries only: nothing is encoded.
        CutCase{"cut_gop25.mp4", "whole.mp4", 25, {{25, 75}, {125, 150}, {0, 25}}},
        // Cuts inside groups, a range inside one group, one frame, ranges out of order.
        CutCase{"cut_gop25.mp4", "mid.mp4", 25, {{10, 60}, {80, 83}, {30, 31}, {100, 150}}},
        CutCase{"cut_gop30_2997.mkv", "mid.mkv", 30, {{0, 47}, {61, 119}, {140, 141}}},
        CutCase{"cut_gop20_10bit.mp4", "mid.mp4", 20, {{5, 45}, {70, 99}}}),
    [](testing::TestParamInfo<CutCase> const& info) {
        // The output name is part of the test's name because cut_gop25.mp4 appears twice and gtest
        // needs unique names.
        return testName(std::string(info.param.source) + "_" + info.param.out);
    });

struct Refusal {
    char const* source;
    StatusCode code;
    // Only a piece of the message, looked for as a substring.
    char const* reason;
};

class CutRefused : public testing::TestWithParam<Refusal> {};

TEST_P(CutRefused, NamesTheReasonAndLeavesNoFile) {
    Refusal const r = GetParam();
    TempDir dir;
    CutSpec spec = cutOf(r.source, dir.file("cut.mp4"), {{3, 40}});
    Status const s = losslessCut(spec);
    EXPECT_EQ(s.code, r.code) << s.message;
    EXPECT_NE(s.message.find(r.reason), std::string::npos) << s.message;
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CutRefused,
    testing::Values(Refusal{"vp9.webm", StatusCode::CannotCutLosslessly, "not H.264"},
                    Refusal{"h264_opengop.ts", StatusCode::CannotCutLosslessly, "Annex B"},
                    Refusal{"vfr.mkv", StatusCode::CannotCutLosslessly, "not all of one length"},
                    Refusal{"no_such_file.mp4", StatusCode::BadInput, "cannot read"}),
    [](testing::TestParamInfo<Refusal> const& info) { return testName(info.param.source); });

TEST(CutRanges, OutsideTheSourceAreRefused) {
    TempDir dir;
    // The source has 150 frames, so 150 is the highest end a range can have and 151 is one too
    // far.
    CutSpec spec = cutOf("cut_gop25.mp4", dir.file("cut.mp4"), {{140, 151}});
    EXPECT_EQ(losslessCut(spec).code, StatusCode::BadInput);
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

TEST(CutTarget, ThatExistsIsKeptWithoutOverwrite) {
    TempDir dir;
    CutSpec spec = cutOf("cut_gop25.mp4", dir.file("cut.mp4"), {{0, 25}});
    ASSERT_TRUE(losslessCut(spec).ok());
    // The same spec runs three times: the first cut creates the file, the second meets it and is
    // refused, and the third may replace it.
    EXPECT_EQ(losslessCut(spec).code, StatusCode::TargetExists);
    spec.overwrite = true;
    EXPECT_TRUE(losslessCut(spec).ok());
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"cut.mp4"});
}

TEST(CutCancel, BeforeTheStartLeavesNoFile) {
    TempDir dir;
    std::atomic<bool> cancel{true};
    CutSpec spec = cutOf("cut_gop25.mp4", dir.file("cut.mp4"), {{10, 100}});
    // The spec holds only the flag's address, so the flag has to outlive the cut.
    spec.cancel = &cancel;
    EXPECT_EQ(losslessCut(spec).code, StatusCode::Cancelled);
    EXPECT_TRUE(listFolder(dir.path()).empty());
}

}  // namespace
