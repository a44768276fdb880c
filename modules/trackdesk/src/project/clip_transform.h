#pragma once
// A video clip's picture placement at the playhead, shared by the monitor's
// handles and the properties panel: which source frame of the clip the
// playhead is on, and setting the transform there — the keyframe at that
// frame (added or updated) on a clip with keyframes, its one transform on a
// clip without.
#include <cstdint>
#include <optional>
#include <vector>

#include "orxt/editor.h"
#include "orxt/project.h"

namespace trackdesk {

// The clip's source frame (the frame its keyframes count in) under the
// project frame `playhead`; none when the clip is not on a video track or
// the playhead is outside it.
std::optional<int64_t> sourceFrameAt(const orxt::Project& project, orxt::ClipId clip,
                                     int64_t playhead);

// The keys with `value` at `frame`: that key's value replaced (its easing
// kept), or a new linear key put in its place in order.
std::vector<orxt::TransformKey> keysWithValueAt(std::vector<orxt::TransformKey> keys, int64_t frame,
                                                const orxt::Transform& value);

// The transform at source frame `frame` becomes `value`, as said above.
orxt::Status setTransformAt(orxt::Editor& editor, orxt::ClipId clip, int64_t frame,
                            const orxt::Transform& value);

}  // namespace trackdesk
