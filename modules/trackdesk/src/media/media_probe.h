#pragma once
// What the edit model needs to know about a file it adds (frame size, exact
// frame rate, sample rate, length), asked of the decoder library. Blocks
// while the file is probed; the library caches what it found by the path's
// text, so a file the preview has opened costs nothing.

#include <QString>

#include "orxt/editor.h"
#include "orxt/status.h"

namespace trackdesk {

// The media's facts, or why the file cannot be added (its message names the
// file and the reason, as opening it in the preview would say).
orxt::Result<orxt::MediaInfo> probeMedia(const QString& path);

}  // namespace trackdesk
