/*
 * Mixes a clip with the continuation of the clip before it over the first samples after a plain
 * cut. blend() scales the incoming samples in place but adds the outgoing ones straight to the
 * mix, so the incoming clip still has to be mixed in at its own volume afterwards. Readers are
 * kept per track and file, so the later blocks of one fade go on with the reader the first one
 * opened.
 */
#include "cut_crossfade.h"

#include <algorithm>

namespace orxr {

// 48000 Hz gives 48000 * 4 / 1000 = 192 samples; the minimum of 1 keeps the division by fade_ in
// blend() valid at very low rates.
CutCrossfade::CutCrossfade(int sampleRate, std::set<std::string> offline)
    : rate_(sampleRate),
      fade_(std::max(1, sampleRate * kFadeMs / 1000)),
      offline_(std::move(offline)) {}

Status CutCrossfade::blend(size_t track, const TrackIndex& index, const TrackIndex::Placed& clip,
                           int64_t from, int n, float* left, float* right, float* mixLeft,
                           float* mixRight) {
    const int64_t fadeEnd = clip.start + fade_;
    if (from >= fadeEnd || n <= 0) return Status::success();
    const auto& clips = index.clips();
    // The position comes from the address, so `clip` must be an element of index.clips() itself,
    // never a copy.
    const size_t at = static_cast<size_t>(&clip - clips.data());
    // A cut as it stands: no transition on either side of it.
    if (at == 0 || at >= clips.size() || clips[at - 1].end != clip.start) return Status::success();
    const TrackIndex::Placed& before = clips[at - 1];
    if (clip.in.transition || before.out.transition || offline_.count(before.path))
        return Status::success();

    // Only what is left of the fade is touched: with a fade of 192, a block of 512 that begins 150
    // samples after the cut has 42 samples blended.
    const int count = static_cast<int>(std::min<int64_t>(n, fadeEnd - from));
    auto& reader = tails_[{track, before.path}];
    if (!reader) {
        reader = std::make_unique<AudioReader>();
        Status s = reader->open(before.path, rate_);
        if (!s.ok()) return s;
    }
    for (auto& ch : tail_) ch.resize(count);
    // The outgoing clip's sound as it would go on past its out-point.
    const int64_t sourceAt = before.clip->source.start + (from - before.clipStart);
    Status s = reader->read(sourceAt, count, tail_[0].data(), tail_[1].data());
    if (!s.ok()) return s;
    const float gainBefore = static_cast<float>(before.clip->volume);
    float* in[kChannels] = {left, right};
    float* mix[kChannels] = {mixLeft, mixRight};
    // The weight follows the project position, not the block, so a fade split over several blocks
    // has no step: with 192 samples it runs from 0.5 / 192 to 191.5 / 192.
    for (int i = 0; i < count; ++i) {
        // Equal-gain ramps over the fade, halfway at its middle sample.
        const float w = (static_cast<float>(from - clip.start + i) + 0.5f) / fade_;
        for (int c = 0; c < kChannels; ++c) {
            in[c][i] *= w;
            mix[c][i] += gainBefore * (1.f - w) * tail_[c][i];
        }
    }
    return Status::success();
}

}  // namespace orxr
