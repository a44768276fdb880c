#pragma once
// A sound device just opened takes whatever it is given at once until its own
// buffer is full; any moment its sink's queue is empty meanwhile, the sink
// hands it silence of its own. A playback started then would lose its first
// sound into the device at once and have that silence played right after
// it. So the device is filled with silence first: a period of it that is
// still queued a look later is being taken in real time, the device's buffer
// is full, and from then on the queue drains no faster than the sound plays.
#include <functional>
#include <string>

namespace orxa {
class AudioPlayer;
}

namespace trackdesk {

// Writes periodBytes of silence through `write` (the feed's, which counts
// them) whenever the queue is empty, looking every lookMs (`wait` returns
// true when the feed is to end instead), for at most maxWaitMs (a device
// that plays faster than real time never fills). False when the feed is to
// end or a write failed.
bool fillDeviceWithSilence(const orxa::AudioPlayer& player, int periodBytes, int lookMs,
                           int maxWaitMs, const std::function<bool(const std::string&)>& write,
                           const std::function<bool(int ms)>& wait);

}  // namespace trackdesk
