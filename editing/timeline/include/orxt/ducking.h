#pragma once
// Ducking: the music drops under the voice. An audio track is a voice
// track, a music track, or neither; wherever a clip plays on any voice
// track, every music track is lowered by its amount, reaching it over a
// short ramp before the voice starts and coming back over one after it
// ends. Set on the track, saved in its metadata["orx"]["ducking"]:
// {"role": "voice"|"music", "amount_db": 12, "ramp_ms": 200}.
#include "orxt/project.h"
#include "orxt/status.h"

namespace orxt {

enum class DuckRole { None, Voice, Music };

struct Ducking {
    DuckRole role = DuckRole::None;
    double amountDb = 12;  // how far a music track drops under the voice, 0..60
    int rampMs = 200;      // how long it takes to drop and to come back, 0..5000
    friend bool operator==(const Ducking& a, const Ducking& b) {
        return a.role == b.role && a.amountDb == b.amountDb && a.rampMs == b.rampMs;
    }
};

// The track's setting; the default (no role) when it has none or one that
// cannot be read.
Ducking duckingOf(const Track& track);
// Whether a setting is in its ranges, and if not, which part is not.
Status checkDucking(const Ducking& ducking);
// Writes the setting into the track's metadata (none removes it).
void setDuckingOf(Track& track, const Ducking& ducking);

}  // namespace orxt
