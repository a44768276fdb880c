#pragma once
// Projects of several tracks for the compositing tests of the engine and of
// orxrender, at the places where media/make_media.sh has ffmpeg's filters
// make the references; and how far two pictures are apart.
#include <array>
#include <string>

#include "frame_compare.h"
#include "orxt/project.h"

namespace orxr_test {

constexpr int kComposeWidth = 320, kComposeHeight = 240;

orxt::Transform box(double x, double y, double w, double h);
orxt::Clip clipOf(orxt::Project& p, const std::string& path, int64_t start, int64_t length,
                  orxt::MediaKind media = orxt::MediaKind::Movie);
// A video track of `items` above the others.
void addVideoTrackOf(orxt::Project& p, std::vector<orxt::Item> items);
// render_25.mp4 from its start, alone, for `frames` frames.
orxt::Project baseProject(int64_t frames);

// 40 frames of render_25 with render_b at half size at (120, 90) and the logo
// at (240, 16): render_ref_pip.mkv.
orxt::Project pipProject();
// render_25 frames 0-39, then render_b from its frame 60, a dissolve of 10
// frames (5 on each side) over the cut on the pictures and on the sound:
// render_ref_dissolve.mkv and render_ref_crossfade.f32.
orxt::Project dissolveProject();

// The mean difference of two 4:2:0 pictures' samples, every plane, in 8-bit
// levels; `area` (x, y, width, height in luma pixels) limits it to a part.
double meanDifference(const Samples& a, const Samples& b, std::array<int, 4> area = {});
// The areas of the picture in picture the tests look at: all of it, and a
// strip two pixels wide along each of its edges (one pixel off, and the
// edges differ by far more); the logo.
std::vector<std::array<int, 4>> pipAreas();

// Interleaved stereo floats of a raw file.
std::vector<float> rawSound(const std::string& path);

}  // namespace orxr_test
