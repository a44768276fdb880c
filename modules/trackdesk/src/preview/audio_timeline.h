#pragma once
// Which movie time each byte sent to the sound device carries. The feeding
// thread notes where every stretch of the stream starts (movie sound of a
// playback session from a movie time, or silence); the clock then asks which
// movie time the listener hears at a given byte of the stream.

#include <cstdint>
#include <deque>
#include <optional>

namespace trackdesk {

class AudioTimeline {
public:
    explicit AudioTimeline(int bytesPerSecond) : bytesPerSecond_(bytesPerSecond) {}

    // From byte `at` of the stream on, the movie's sound of `session` from movieMs.
    void movieFrom(int64_t at, int session, int movieMs);
    // From byte `at` on, silence that belongs to no movie time.
    void silenceFrom(int64_t at);
    // The movie time at byte `heard`, when it belongs to `session`.
    std::optional<int> movieMsAt(int64_t heard, int session);

private:
    struct Stretch {
        int64_t start;
        int session;  // -1: silence
        int movieMs;
    };
    void add(Stretch s);

    int bytesPerSecond_;
    std::deque<Stretch> stretches_;
};

}  // namespace trackdesk
