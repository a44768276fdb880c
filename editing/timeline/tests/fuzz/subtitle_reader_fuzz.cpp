// libFuzzer target: any bytes given to the subtitle reader end in cues and
// notes without a crash; every cue read ends after it starts, every
// note names a line of the file, and the cues written as SubRip read back
// the same.
#include <cstddef>
#include <cstdint>

#include "orxt/subtitle_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const orxt::SubtitleReadResult r = orxt::readSubtitles(bytes);
    for (const auto& cue : r.cues)
        if (cue.startMs >= cue.endMs || cue.startMs < 0) __builtin_trap();
    for (const auto& note : r.unreadLines)
        if (note.line < 1 || note.why.isEmpty()) __builtin_trap();
    const orxt::SubtitleReadResult back = orxt::readSubtitles(orxt::writeSrt(r.cues));
    if (back.cues.size() != r.cues.size()) __builtin_trap();
    for (size_t i = 0; i < r.cues.size(); ++i)
        if (back.cues[i].startMs != r.cues[i].startMs || back.cues[i].endMs != r.cues[i].endMs)
            __builtin_trap();
    return 0;
}
