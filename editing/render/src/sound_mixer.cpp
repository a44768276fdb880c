/*
 * Mixes the audio tracks of a project into blocks of stereo float samples. Opening builds the
 * per-track tables and the readers; each mix call then clears its output, reads the part of every
 * audible clip that overlaps the block, works out a gain per sample, and adds the result in.
 * Limiting comes last, on the finished sum. The output frame and the scratch buffers are members
 * reused from call to call, and a failed read ends the whole block with its status.
 */
#include "sound_mixer.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace orxr {
namespace {

constexpr float kKnee = 0.9f;

// The share of a fade at unit `at`: 0 at its silent end, rising by 1/length
// a unit (ffmpeg's afade, curve tri).
double ramp(int64_t at, int64_t length) {
    return std::clamp(static_cast<double>(at) / static_cast<double>(length), 0.0, 1.0);
}

// The clip's gain at track unit `at`: its fades and its transitions.
double envelope(const TrackIndex::Placed& p, int64_t at) {
    double e = 1;
    const orxt::Clip& clip = *p.clip;
    // Fades are measured from the clip's own start and source duration, not from the placed start
    // and end that bound what mix() reads.
    const int64_t end = p.clipStart + clip.source.duration;
    if (clip.fadeIn > 0 && at < p.clipStart + clip.fadeIn) e *= ramp(at - p.clipStart, clip.fadeIn);
    // With end = 1000 and fadeOut = 100, unit 950 gets 50/100 = 0.5. The length test before it
    // also keeps ramp() from dividing by zero.
    if (clip.fadeOut > 0 && at >= end - clip.fadeOut) e *= ramp(end - at, clip.fadeOut);
    if (const TransitionSide* side = p.transitionAt(at)) {
        const double progress = side->progress(at);
        // The two sides are linear and complementary: at equal progress their gains add up to 1.
        e *= side->incoming ? progress : 1 - progress;
    }
    return e;
}

}  // namespace

float softClip(float x) {
    const float a = std::abs(x);
    if (a <= kKnee) return x;
    // At the knee tanh is 0 with slope 1, so the curve joins the straight part without a step or a
    // bend. An input of 1.0 gives 0.9 + 0.1·tanh(1) ≈ 0.976.
    return std::copysign(kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee)), x);
}

Status SoundMixer::open(const orxt::Project& project, const std::string& baseDir,
                        const std::set<std::string>& offline) {
    sampleRate_ = project.format.sampleRate;
    offline_ = offline;
    crossfade_ = std::make_unique<CutCrossfade>(project.format.sampleRate, offline);
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        const orxt::Track& track = project.track(t);
        if (track.kind != orxt::TrackKind::Audio) continue;
        // tracks_, sound_ and projectTrack_ grow together and share one index. It differs from t
        // as soon as a track of another kind has been skipped.
        tracks_.emplace_back(project, t, baseDir);
        sound_.push_back(TrackSound{track.volume, track.mute});
        projectTrack_.push_back(t);
        const size_t index = tracks_.size() - 1;
        for (const TrackIndex::Placed& p : tracks_.back().clips()) {
            if (offline_.count(p.path)) continue;
            AudioReader* reader = nullptr;
            // Opening the readers now makes an unreadable file fail here rather than in the middle
            // of a mix.
            if (Status s = readerFor(index, p, &reader); !s.ok()) return s;
        }
    }
    ducking_.open(project);
    return Status::success();
}

Status SoundMixer::readerFor(size_t track, const TrackIndex::Placed& clip, AudioReader** out) {
    const auto& clips = tracks_[track].clips();
    // The place comes from pointer subtraction, so `clip` must be an element of this track's own
    // clips(), not a copy.
    const int parity = static_cast<int>((&clip - clips.data()) % 2);
    auto& reader = readers_[{track, clip.path, parity}];
    if (!reader) {
        reader = std::make_unique<AudioReader>();
        if (Status s = reader->open(clip.path, sampleRate_); !s.ok()) {
            // The map entry goes back to null, so a later call tries to open the file again
            // instead of handing out a reader that failed.
            reader.reset();
            return s;
        }
    }
    *out = reader.get();
    return Status::success();
}

bool SoundMixer::hasClips() const {
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [](const TrackIndex& t) { return !t.clips().empty(); });
}

Status SoundMixer::mix(int64_t first, int count, const AVFrame** out) {
    // A frame that someone still holds a reference to is not writable; it is replaced, so the
    // samples they hold stay as they were.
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
    gain_.resize(count);
    for (size_t t = 0; t < tracks_.size(); ++t) {
        if (sound_[t].mute || sound_[t].volume == 0) continue;
        for (const TrackIndex::Placed* p : tracks_[t].overlapping(first, first + count)) {
            if (p->clip->mute || p->clip->volume == 0 || offline_.count(p->path)) continue;
            const int64_t from = std::max(first, p->start);
            const int64_t to = std::min(first + count, p->end);
            const int n = static_cast<int>(to - from);
            AudioReader* reader = nullptr;
            if (Status s = readerFor(t, *p, &reader); !s.ok()) return s;
            // Track position to file position: with source.start 1000, clipStart 5000 and from
            // 5200, reading begins at 1200.
            Status s = reader->read(p->clip->source.start + (from - p->clipStart), n,
                                    clip_[0].data(), clip_[1].data());
            if (!s.ok()) return s;
            const double level = p->clip->volume * sound_[t].volume;
            // One gain serves both channels. Ducking is asked by the project's track index, not by
            // the index into tracks_.
            for (int i = 0; i < n; ++i)
                gain_[i] = static_cast<float>(level * envelope(*p, from + i) *
                                              ducking_.gainAt(projectTrack_[t], from + i));
            const int64_t at = from - first;
            s = crossfade_->blend(t, tracks_[t], *p, from, n, clip_[0].data(), clip_[1].data(),
                                  mixed[0] + at, mixed[1] + at);
            if (!s.ok()) return s;
            for (int c = 0; c < kChannels; ++c) {
                for (int i = 0; i < n; ++i) mixed[c][at + i] += gain_[i] * clip_[c][i];
            }
        }
    }
    // Limited only after summing: clips that are each below the knee can still exceed it together.
    for (float* ch : mixed) {
        for (int i = 0; i < count; ++i) ch[i] = softClip(ch[i]);
    }
    frame_->pts = first;
    frame_->sample_rate = 0;
    *out = frame_.get();
    return Status::success();
}

}  // namespace orxr
