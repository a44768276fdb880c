#pragma once
// The cues of a project's subtitle tracks drawn into its pictures: a cue is
// on the frames whose time lies in [start, end), as players show it. Cues of
// several tracks shown at once in the same style are stacked, the later
// track's above, as overlapping cues of one file are shown; each track's
// cues are drawn in its style.
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

#include "av_ptr.h"
#include "orxt/project.h"
#include "orxt/subtitle_file.h"
#include "overlay_blend.h"
#include "render/status.h"
#include "text_painter.h"

namespace orxr {

class SubtitleBurner {
public:
    // Takes the cues of every subtitle track, for pictures of the project's size.
    void open(const orxt::Project& project);
    bool hasCues() const { return !tracks_.empty(); }

    // The texts frame n shows, one per group of tracks drawn together ("" for none).
    std::vector<QString> textsAt(int64_t frame) const;

    // Frame n with its cues drawn in (`in` itself when it shows none): a
    // copy owned here, valid until the next call.
    Status burn(int64_t frame, const AVFrame* in, const AVFrame** out);

private:
    struct Track {
        orxt::SubtitleStyle style;
        std::vector<orxt::SubtitleCue> cues;  // in order, none overlapping
    };
    struct Drawn {
        QImage ink;  // premultiplied ARGB32, the size of the text's bounds
        QPoint at;
    };
    // The cue of a track that frame n shows, or -1.
    int cueAt(const Track& track, int64_t frame) const;
    // The text of each group of tracks shown together, the group's style.
    std::vector<std::pair<QString, orxt::SubtitleStyle>> groupsAt(int64_t frame,
                                                                  std::string* key) const;
    Status draw(const std::vector<std::pair<QString, orxt::SubtitleStyle>>& groups, QSize size);

    std::vector<Track> tracks_;
    orxt::Rate rate_{25, 1};
    std::string drawnKey_;  // which cues drawn_ holds
    std::vector<Drawn> drawn_;
    ff::FramePtr burned_;
    OverlayBlender blender_;
};

}  // namespace orxr
