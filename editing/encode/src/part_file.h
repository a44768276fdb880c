#pragma once
// A movie is written to "NAME.part" beside its target and renamed to the
// target only when it is complete, so a failed, cancelled or killed export
// never leaves a broken file under the target's name.

#include <string>

#include "encode/status.h"

namespace orxa::encode {

std::string partPathFor(std::string const& target);

// TargetExists when something is at `target` and overwriting was not asked for.
Status checkTarget(std::string const& target, bool overwrite);

// The status of an FFmpeg error (AVERROR) met while writing `path`: disk full,
// file too large, folder missing or unwritable, cancelled, or a plain write failure.
Status ioFailure(int averror, std::string const& path);

// Flushes the finished part file to the disk and renames it to the target; without
// `overwrite`, never over a file that appeared at the target meanwhile.
Status commitPart(std::string const& part, std::string const& target, bool overwrite);

void removePart(std::string const& part);

}  // namespace orxa::encode
