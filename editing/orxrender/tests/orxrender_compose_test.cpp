// orxrender exports several tracks as the engine composes them: a lossless
// export of a picture in picture with a watermark, and of a dissolve with
// its sound's crossfade, against ffmpeg's own filters on the same sources at
// the same places (scale and overlay, xfade, acrossfade).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "child_process.h"
#include "compose_projects.h"
#include "ffref/stream.h"
#include "orxt/otio_file.h"
#include "source_frames.h"
#include "test_project.h"

namespace orxrender_test {
namespace {

using orxr_test::media;

// The project exported lossless into the folder; the file's path.
std::string exported(const QTemporaryDir& dir, const orxt::Project& project) {
    const QString otio = dir.filePath("project.otio");
    EXPECT_TRUE(orxt::saveProject(project, otio).ok());
    const std::string out = dir.filePath("out.mkv").toStdString();
    Outcome run = runOrxrender({otio.toStdString(), "-o", out, "--preset", "lossless"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return out;
}

// At most 3 levels apart on average at each of the first `frames` frames,
// the whole picture and each area alone.
void expectLikeReference(const std::string& file, const std::string& reference, size_t frames,
                         const std::vector<std::array<int, 4>>& areas) {
    const auto& written = orxr_test::sourceFrames(file);
    const auto& expected = orxr_test::sourceFrames(media(reference));
    ASSERT_GE(written.size(), frames);
    ASSERT_GE(expected.size(), frames);
    for (size_t n = 0; n < frames; ++n) {
        EXPECT_LE(orxr_test::meanDifference(written[n], expected[n]), 3.0) << "frame " << n;
        for (const auto& area : areas)
            EXPECT_LE(orxr_test::meanDifference(written[n], expected[n], area), 3.0)
                << "frame " << n << " at " << area[0] << "," << area[1];
    }
}

// The file's sound as interleaved stereo floats.
std::vector<float> soundOf(const std::string& path) {
    std::vector<float> out;
    ffref::Stream sound(path, AVMEDIA_TYPE_AUDIO);
    sound.decodeAll([&](AVFrame* frame, ff::Rational) {
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(format);
        const int channels = frame->ch_layout.nb_channels;
        for (int i = 0; i < frame->nb_samples; ++i)
            for (int c = 0; c < 2 && c < channels; ++c) {
                const int plane = planar ? c : 0;
                const int index = planar ? i : i * channels + c;
                const uint8_t* data = frame->extended_data[plane];
                switch (av_get_packed_sample_fmt(format)) {
                    case AV_SAMPLE_FMT_FLT:
                        out.push_back(reinterpret_cast<const float*>(data)[index]);
                        break;
                    case AV_SAMPLE_FMT_S16:
                        out.push_back(reinterpret_cast<const int16_t*>(data)[index] / 32768.f);
                        break;
                    case AV_SAMPLE_FMT_S32:
                        out.push_back(static_cast<float>(
                            reinterpret_cast<const int32_t*>(data)[index] / 2147483648.0));
                        break;
                    default:
                        return false;
                }
            }
        return true;
    });
    return out;
}

TEST(OrxrenderCompose, PictureInPictureAndWatermarkAsOverlayPutsThem) {
    QTemporaryDir dir;
    expectLikeReference(exported(dir, orxr_test::pipProject()), "render_ref_pip.mkv", 40,
                        orxr_test::pipAreas());
}

TEST(OrxrenderCompose, ADissolveAndItsCrossfadeAsXfadeAndAcrossfadeMakeThem) {
    QTemporaryDir dir;
    const std::string file = exported(dir, orxr_test::dissolveProject());
    expectLikeReference(file, "render_ref_dissolve.mkv", 80, {});
    const std::vector<float> got = soundOf(file);
    const std::vector<float> want = orxr_test::rawSound(media("render_ref_crossfade.f32"));
    // The crossfade (1.4 s to 1.8 s) and a frame on either side.
    const size_t from = 2 * (48000 * 34 / 25), to = 2 * (48000 * 46 / 25);
    ASSERT_GE(got.size(), to);
    ASSERT_GE(want.size(), to);
    double signal = 0, error = 0;
    for (size_t i = from; i < to; ++i) {
        signal += double(want[i]) * want[i];
        error += double(got[i] - want[i]) * (got[i] - want[i]);
    }
    ASSERT_GT(signal, 0);
    EXPECT_LT(10 * std::log10(error / signal), -40.0);
}

}  // namespace
}  // namespace orxrender_test
