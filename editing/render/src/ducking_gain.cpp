/*
 * Works out how far a music track is turned down at a sample from where the voice clips play.
 * open() has to run first: it reduces the clips of all voice tracks to one sorted list of separate
 * spans, and turns each music track's decibels and milliseconds into a floor gain and a ramp in
 * samples. gainAt() then moves between 1 and that floor by the nearness cover() finds, changing no
 * state.
 */
#include "ducking_gain.h"

#include <algorithm>
#include <cmath>

#include "orxt/ducking.h"

namespace orxr {

void DuckingGain::open(const orxt::Project& project) {
    voice_.clear();
    music_.clear();
    const int rate = project.format.sampleRate;
    for (size_t t = 0; t < project.tracks.size(); ++t) {
        const orxt::Track& track = project.track(t);
        const orxt::Ducking ducking = orxt::duckingOf(track);
        if (ducking.role == orxt::DuckRole::Music) {
            // An amount of 12 dB gives a floor of 10^(-0.6), about 0.25; a ramp of 300 ms at 48000
            // Hz is 14400 samples.
            music_[t] = Music{static_cast<float>(std::pow(10.0, -ducking.amountDb / 20.0)),
                              static_cast<int64_t>(ducking.rampMs) * rate / 1000};
        } else if (ducking.role == orxt::DuckRole::Voice) {
            for (size_t i = 0; i < track.items.size(); ++i) {
                const auto* clip = std::get_if<orxt::Clip>(&track.items[i]);
                if (clip == nullptr || clip->mute || clip->source.duration <= 0) continue;
                voice_.push_back({track.startOf(i), clip->source.duration});
            }
        }
    }
    // Spans were gathered track by track, so they may be out of order; the merge below compares
    // each one with the last merged span only and needs them by start.
    std::sort(voice_.begin(), voice_.end(),
              [](const orxt::Span& a, const orxt::Span& b) { return a.start < b.start; });
    std::vector<orxt::Span> merged;
    for (const orxt::Span& span : voice_) {
        // Touching spans join too: 0 to 100 and 100 to 150 become 0 to 150. The larger end is
        // kept, so a span lying inside a longer one does not shorten it.
        if (!merged.empty() && span.start <= merged.back().end()) {
            merged.back().duration =
                std::max(merged.back().end(), span.end()) - merged.back().start;
        } else {
            merged.push_back(span);
        }
    }
    voice_ = std::move(merged);
}

double DuckingGain::cover(int64_t sample, int64_t ramp) const {
    // The first voice that has not ended a ramp before `sample`; only it and
    // the one after can reach it once the spans are merged.
    auto it = std::lower_bound(
        voice_.begin(), voice_.end(), sample,
        [ramp](const orxt::Span& span, int64_t at) { return span.end() + ramp <= at; });
    double cover = 0;
    for (int n = 0; n < 2 && it != voice_.end(); ++n, ++it) {
        if (sample >= it->start && sample < it->end()) return 1.0;
        // Without a ramp the gain steps at the edges of the voice, and the divisions by `ramp` are
        // never reached.
        if (ramp <= 0) continue;
        if (sample < it->start) {
            // With a ramp of 100 and a voice starting at 1000, sample 950 gives 0.5. In a short
            // gap between two voices the nearer one wins, as the larger cover is kept.
            cover = std::max(cover, 1.0 - static_cast<double>(it->start - sample) / ramp);
        } else {
            // end() is the first sample after the voice, hence the + 1: with a ramp of 100 that
            // sample already gives 0.99.
            cover = std::max(cover, 1.0 - static_cast<double>(sample - it->end() + 1) / ramp);
        }
    }
    return std::clamp(cover, 0.0, 1.0);
}

float DuckingGain::gainAt(size_t track, int64_t sample) const {
    auto found = music_.find(track);
    if (found == music_.end() || voice_.empty()) return 1.f;
    const Music& m = found->second;
    // Linear in gain, not in decibels: a floor of 0.25 at half cover gives 1 - 0.75 * 0.5 = 0.625.
    return static_cast<float>(1.0 - (1.0 - m.floor) * cover(sample, m.ramp));
}

}  // namespace orxr
