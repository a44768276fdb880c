#include "sound_mixer.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace orxr {

Status SoundMixer::open(const orxt::Project& project, const std::string& baseDir) {
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        if (project.track(t).kind != orxt::TrackKind::Audio) continue;
        tracks_.emplace_back(project, t, baseDir);
        const size_t index = tracks_.size() - 1;
        for (const TrackIndex::Placed& p : tracks_.back().clips()) {
            auto& reader = readers_[{index, p.path}];
            if (reader) continue;
            reader = std::make_unique<AudioReader>();
            Status s = reader->open(p.path, project.format.sampleRate);
            if (!s.ok()) return s;
        }
    }
    return Status::success();
}

bool SoundMixer::hasClips() const {
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [](const TrackIndex& t) { return !t.clips().empty(); });
}

Status SoundMixer::mix(int64_t first, int count, const AVFrame** out) {
    if (!frame_ || frame_->nb_samples != count || av_frame_is_writable(frame_.get()) == 0) {
        frame_ = ff::makeFrame();
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        frame_->nb_samples = count;
        if (av_frame_get_buffer(frame_.get(), 0) < 0) return Status::failure("out of memory");
    }
    float* mixed[kChannels] = {reinterpret_cast<float*>(frame_->data[0]),
                               reinterpret_cast<float*>(frame_->data[1])};
    for (float* ch : mixed) std::fill(ch, ch + count, 0.f);
    for (auto& ch : clip_) ch.resize(count);
    for (size_t t = 0; t < tracks_.size(); ++t) {
        for (const TrackIndex::Placed* p : tracks_[t].overlapping(first, first + count)) {
            const int64_t from = std::max(first, p->start);
            const int64_t to = std::min(first + count, p->end);
            const int n = static_cast<int>(to - from);
            Status s = readers_.at({t, p->path})
                           ->read(p->clip->source.start + (from - p->start), n, clip_[0].data(),
                                  clip_[1].data());
            if (!s.ok()) return s;
            const float gain = static_cast<float>(p->clip->volume);
            const int64_t at = from - first;
            for (int c = 0; c < kChannels; ++c) {
                for (int i = 0; i < n; ++i) mixed[c][at + i] += gain * clip_[c][i];
            }
        }
    }
    for (float* ch : mixed) {
        for (int i = 0; i < count; ++i) ch[i] = std::clamp(ch[i], -1.f, 1.f);
    }
    frame_->pts = first;
    frame_->sample_rate = 0;
    *out = frame_.get();
    return Status::success();
}

}  // namespace orxr
