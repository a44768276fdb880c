#include "audio_timeline.h"

namespace trackdesk {

namespace {
// Stretches already heard are dropped, except the latest few.
constexpr size_t kKeptStretches = 64;
}  // namespace

void AudioTimeline::add(Stretch s) {
    // A stretch that starts where the last one starts replaces it.
    while (!stretches_.empty() && stretches_.back().start >= s.start) stretches_.pop_back();
    stretches_.push_back(s);
    while (stretches_.size() > kKeptStretches) stretches_.pop_front();
}

void AudioTimeline::movieFrom(int64_t at, int session, int movieMs) { add({at, session, movieMs}); }

void AudioTimeline::silenceFrom(int64_t at) { add({at, -1, 0}); }

std::optional<int> AudioTimeline::movieMsAt(int64_t heard, int session) {
    // The last stretch that starts at or before the heard byte.
    const Stretch* found = nullptr;
    for (auto it = stretches_.rbegin(); it != stretches_.rend(); ++it) {
        if (it->start <= heard) {
            found = &*it;
            break;
        }
    }
    if (!found || found->session != session || session < 0) return std::nullopt;
    return found->movieMs + static_cast<int>((heard - found->start) * 1000 / bytesPerSecond_);
}

}  // namespace trackdesk
