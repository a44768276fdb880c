/*
 * Draws the subtitle cues due at a frame onto a copy of that frame. For each frame it looks up one
 * cue per track, merges the texts of tracks with equal styles, and builds a key from the cues
 * found. Text is rendered only when that key changes; otherwise the stored ink is blended again.
 * Frames without cues pass through untouched and uncopied.
 */
#include "subtitle_burner.h"

#include <QPainter>
#include <algorithm>

#include "orxt/subtitle_track.h"

namespace orxr {

void SubtitleBurner::open(const orxt::Project& project) {
    tracks_.clear();
    // The key is made of track and cue indices, which would point at different texts once another
    // project is loaded.
    drawnKey_.clear();
    drawn_.clear();
    rate_ = project.format.frameRate;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        const orxt::Track& track = project.track(t);
        if (track.kind != orxt::TrackKind::Subtitle) continue;
        std::vector<orxt::SubtitleCue> cues = orxt::subtitleCues(track);
        if (!cues.empty()) tracks_.push_back({track.style, std::move(cues)});
    }
}

int SubtitleBurner::cueAt(const Track& track, int64_t frame) const {
    // Frame n starts at n·den/num s: a cue [start, end) ms shows it when
    // start·num ≤ n·den·1000 < end·num, counted exactly.
    const __int128 now = static_cast<__int128>(frame) * rate_.den * 1000;
    // Finds the first cue starting after this frame; as cues are in order and do not overlap, only
    // the one before it can be showing. At 25/1, frame 10 gives now = 10000, and a cue starting at
    // 400 ms gives 400·25 = 10000, so it already shows.
    auto after = std::upper_bound(track.cues.begin(), track.cues.end(), now,
                                  [this](__int128 t, const orxt::SubtitleCue& cue) {
                                      return t < static_cast<__int128>(cue.startMs) * rate_.num;
                                  });
    if (after == track.cues.begin()) return -1;
    const auto cue = std::prev(after);
    // The end is exclusive: a cue ending at 400 ms is gone on that same frame 10.
    if (now >= static_cast<__int128>(cue->endMs) * rate_.num) return -1;
    return static_cast<int>(cue - track.cues.begin());
}

std::vector<std::pair<QString, orxt::SubtitleStyle>> SubtitleBurner::groupsAt(
    int64_t frame, std::string* key) const {
    std::vector<std::pair<QString, orxt::SubtitleStyle>> groups;
    // Later tracks first: their cues began while an earlier one was shown and
    // go above it.
    for (size_t t = tracks_.size(); t-- > 0;) {
        const int cue = cueAt(tracks_[t], frame);
        if (cue < 0) continue;
        // Cue 3 of track 0 and cue 0 of track 1 give "1:0 0:3 ". Equal keys mean equal texts and
        // styles, which is what lets burn() reuse the ink.
        if (key) *key += std::to_string(t) + ":" + std::to_string(cue) + " ";
        const QString& text = tracks_[t].cues[size_t(cue)].text;
        auto same = std::find_if(groups.begin(), groups.end(),
                                 [&](const auto& g) { return g.second == tracks_[t].style; });
        if (same == groups.end())
            groups.emplace_back(text, tracks_[t].style);
        else
            same->first += QLatin1Char('\n') + text;
    }
    return groups;
}

std::vector<QString> SubtitleBurner::textsAt(int64_t frame) const {
    std::vector<QString> texts;
    for (auto& group : groupsAt(frame, nullptr)) texts.push_back(group.first);
    return texts;
}

Status SubtitleBurner::draw(const std::vector<std::pair<QString, orxt::SubtitleStyle>>& groups,
                            QSize size) {
    // Emptied first, so that ink of the previous cues cannot outlive a failure below.
    drawn_.clear();
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return Status::failure("out of memory");
    for (const auto& [text, style] : groups) {
        // Each group starts from a clear canvas, as its ink is cut out and stored separately;
        // otherwise it would carry the text of the group before.
        canvas.fill(Qt::transparent);
        TextPlacement placement;
        Status s = drawText(canvas, text, textStyleOf(style), &placement);
        if (!s.ok()) return s;
        if (placement.bounds.isEmpty()) continue;
        drawn_.push_back({canvas.copy(placement.bounds), placement.bounds.topLeft()});
    }
    return Status::success();
}

Status SubtitleBurner::burn(int64_t frame, const AVFrame* in, const AVFrame** out) {
    *out = in;
    if (tracks_.empty()) return Status::success();
    std::string key;
    const auto groups = groupsAt(frame, &key);
    if (groups.empty()) return Status::success();
    if (key != drawnKey_ || drawn_.empty()) {
        // The key is cleared before drawing and set only after success, so a failed attempt is
        // repeated on the next call. It does not include the picture size, so frames are expected
        // to share one size between calls to open().
        drawnKey_.clear();
        if (Status s = draw(groups, QSize(in->width, in->height)); !s.ok()) return s;
        drawnKey_ = key;
    }
    // The decoder's frame is never written to: the cues go onto a copy,
    // whose buffer is taken anew while the encoder still holds the last one.
    if (!burned_ || burned_->width != in->width || burned_->height != in->height ||
        burned_->format != in->format) {
        burned_ = ff::makeFrame();
        if (!burned_) return Status::failure("out of memory");
        burned_->width = in->width;
        burned_->height = in->height;
        burned_->format = in->format;
        if (av_frame_get_buffer(burned_.get(), 0) < 0) return Status::failure("out of memory");
    } else if (av_frame_make_writable(burned_.get()) < 0) {
        return Status::failure("out of memory");
    }
    // Copied on every call, even when the ink is unchanged, because burned_ still shows the last
    // frame with its cues. The properties carry the timestamp over.
    if (av_frame_copy(burned_.get(), in) < 0 || av_frame_copy_props(burned_.get(), in) < 0) {
        return Status::failure("a picture could not be copied to draw subtitles on");
    }
    // Blended in group order, so where two groups overlap, the one added later lies on top.
    for (const Drawn& d : drawn_) {
        if (Status s = blender_.blend(burned_.get(), d.ink, d.at); !s.ok()) return s;
    }
    *out = burned_.get();
    return Status::success();
}

}  // namespace orxr
