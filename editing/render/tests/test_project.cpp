/*
 * Turns lists of cuts into projects. A list fills one new track from frame 0 with clips, or gaps
 * where the path is empty. The sound track is built from the same list as the picture, with frame
 * positions converted to audio units, so the two stay aligned.
 */
#include "test_project.h"

#include <QString>

namespace orxr_test {
namespace {

void appendCuts(orxt::Project* p, size_t track, const std::vector<Cut>& cuts, bool sound) {
    orxt::Track& t = p->editTrack(track);
    int64_t at = 0;
    for (const Cut& cut : cuts) {
        // Both ends are converted from the running frame count, not the length alone, so
        // neighbouring items meet without accumulated rounding even where a frame is not a whole
        // number of units.
        int64_t from = sound ? p->unitsAtFrame(orxt::TrackKind::Audio, at) : at;
        int64_t to =
            sound ? p->unitsAtFrame(orxt::TrackKind::Audio, at + cut.frames) : at + cut.frames;
        if (cut.path.empty()) {
            t.items.push_back(orxt::Gap{to - from, {}});
        } else {
            orxt::Clip clip;
            clip.id = p->newClipId();
            clip.mediaUrl = QString::fromStdString(cut.path);
            int64_t start = sound ? p->unitsAtFrame(orxt::TrackKind::Audio, cut.start) : cut.start;
            clip.source = orxt::Span{start, to - from};
            t.items.push_back(clip);
        }
        at += cut.frames;
    }
}

}  // namespace

orxt::Project makeProject(const std::vector<Cut>& cuts, bool withSound, int width, int height,
                          orxt::Rate rate, int sampleRate) {
    orxt::Project p;
    p.format.width = width;
    p.format.height = height;
    p.format.frameRate = rate;
    p.format.sampleRate = sampleRate;
    p.format.fixed = true;
    appendCuts(&p, p.addTrack(orxt::TrackKind::Video, "V1"), cuts, false);
    if (withSound) appendCuts(&p, p.addTrack(orxt::TrackKind::Audio, "A1"), cuts, true);
    return p;
}

void addVideoTrack(orxt::Project* project, const std::vector<Cut>& cuts) {
    appendCuts(project, project->addTrack(orxt::TrackKind::Video, "V2"), cuts, false);
}

}  // namespace orxr_test
