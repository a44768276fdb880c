/*
 * Builds small multi-track projects for a 320 by 240 picture and measures how far a rendered
 * picture is from a reference. Clips are placed by fractions of the picture that come out at whole
 * pixels; pipAreas repeats the resulting rectangles, so it has to change together with pipProject.
 */
#include "compose_projects.h"

#include <QString>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "test_project.h"

namespace orxr_test {

orxt::Transform box(double x, double y, double w, double h) {
    orxt::Transform t;
    t.x = x;
    t.y = y;
    t.width = w;
    t.height = h;
    return t;
}

// start and length count in the units of the clip's track: frames for pictures, samples for sound.
orxt::Clip clipOf(orxt::Project& p, const std::string& path, int64_t start, int64_t length,
                  orxt::MediaKind media) {
    orxt::Clip clip;
    clip.id = p.newClipId();
    clip.mediaUrl = QString::fromStdString(path);
    clip.media = media;
    clip.source = orxt::Span{start, length};
    return clip;
}

void addVideoTrackOf(orxt::Project& p, std::vector<orxt::Item> items) {
    p.editTrack(p.addTrack(orxt::TrackKind::Video, "V")).items = std::move(items);
}

orxt::Project baseProject(int64_t frames) {
    return makeProject({{media("render_25.mp4"), 0, frames}}, false, kComposeWidth, kComposeHeight);
}

orxt::Project pipProject() {
    orxt::Project p = baseProject(40);
    orxt::Clip pip = clipOf(p, media("render_b.mp4"), 0, 40);
    pip.transform = box(0.375, 0.375, 0.5, 0.5);
    addVideoTrackOf(p, {pip});
    orxt::Clip logo = clipOf(p, media("render_logo.png"), 0, 40, orxt::MediaKind::Image);
    // Of 320 by 240 this is x 240, y 16, 64 wide and 48 high.
    logo.transform = box(0.75, 16.0 / 240, 0.2, 0.2);
    addVideoTrackOf(p, {logo});
    return p;
}

orxt::Project dissolveProject() {
    orxt::Project p = makeProject({}, false, kComposeWidth, kComposeHeight);
    orxt::Transition dissolve;
    dissolve.inOffset = 5;
    dissolve.outOffset = 5;
    // The second clip starts at frame 60, so its source has earlier frames to show before the cut.
    p.editTrack(0).items = {clipOf(p, media("render_25.mp4"), 0, 40), dissolve,
                            clipOf(p, media("render_b.mp4"), 60, 40)};
    // 1920 samples, which makes the crossfade 9600 samples on each side.
    const int64_t frame = 48000 / 25;
    orxt::Transition crossfade;
    crossfade.inOffset = crossfade.outOffset = 5 * frame;
    const size_t audio = p.addTrack(orxt::TrackKind::Audio, "A");
    p.editTrack(audio).items = {clipOf(p, media("render_25.mp4"), 0, 40 * frame), crossfade,
                                clipOf(p, media("render_b.mp4"), 60 * frame, 40 * frame)};
    return p;
}

double meanDifference(const Samples& a, const Samples& b, std::array<int, 4> area) {
    // Infinity exceeds any finite limit a test sets, so pictures of different shapes cannot pass
    // as close.
    if (a.width != b.width || a.height != b.height || a.values.size() != b.values.size())
        return std::numeric_limits<double>::infinity();
    if (area[2] == 0) area = {0, 0, a.width, a.height};
    // Deeper samples lose their low bits: at 10 bits, 940 >> 2 gives 235.
    const int shiftDepth = std::max(0, a.depth - 8);
    double sum = 0;
    int64_t count = 0;
    size_t offset = 0;
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma planes are half size, rounded up: a width of 5 has 3 chroma samples.
        const int shift = plane ? 1 : 0;
        const int w = (a.width + shift) >> shift, h = (a.height + shift) >> shift;
        for (int y = area[1] >> shift; y < (area[1] + area[3]) >> shift; ++y)
            for (int x = area[0] >> shift; x < (area[0] + area[2]) >> shift; ++x) {
                const size_t i = offset + static_cast<size_t>(y) * w + x;
                sum += std::abs(int(a.values[i] >> shiftDepth) - int(b.values[i] >> shiftDepth));
                ++count;
            }
        offset += static_cast<size_t>(w) * h;
    }
    return count ? sum / count : 0;
}

// The far strips start at 120 + 160 - 2 = 278 and 90 + 120 - 2 = 208.
std::vector<std::array<int, 4>> pipAreas() {
    return {{120, 90, 160, 120}, {120, 90, 2, 120},  {278, 90, 2, 120},
            {120, 90, 160, 2},   {120, 208, 160, 2}, {240, 16, 64, 48}};
}

// A file that cannot be opened gives an empty vector, and bytes after the last whole float are
// dropped.
std::vector<float> rawSound(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace orxr_test
