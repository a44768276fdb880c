/*
 * Renders a project's sound frame by frame and joins the first channel's float samples into one
 * list; a failure at any frame empties the list, so part of the sound is not mistaken for the
 * whole.
 */
#include "project_sound.h"

extern "C" {
#include <libavutil/frame.h>
}

#include "render/renderer.h"

namespace orxr_test {

std::vector<float> projectSoundLeft(const orxt::Project& project, std::string* error) {
    orxr::Renderer r;
    orxr::Status s = r.open(project, "");
    std::vector<float> left;
    for (int64_t n = 0; s.ok() && n < r.frameCount(); ++n) {
        const AVFrame* sound = nullptr;
        s = r.sound(n, &sound);
        if (!s.ok()) break;
        const float* samples = reinterpret_cast<const float*>(sound->data[0]);
        left.insert(left.end(), samples, samples + sound->nb_samples);
    }
    if (!s.ok()) {
        if (error) *error = s.message;
        left.clear();
    }
    return left;
}

}  // namespace orxr_test
