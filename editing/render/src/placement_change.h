#pragma once
// Whether a project differs from another only in where its video clips'
// pictures are placed (their transforms and keyframes): what a handle
// dragged over the monitor changes, for which the engine keeps its sources
// open and only draws again.
#include "orxt/project.h"

namespace orxr {

bool differsInPlacementOnly(const orxt::Project& a, const orxt::Project& b);

}  // namespace orxr
