#pragma once
// The ruler over the tracks: ticks at round steps of the zoom, labelled in
// timecode at the project's rate, and the playhead's mark.

#include <QRect>
#include <cstdint>

#include "orxt/rational.h"

class QPainter;

namespace trackdesk {

class TimelineScale;

void paintRuler(QPainter& painter, const QRect& area, const TimelineScale& scale, orxt::Rate rate,
                int64_t playhead);

}  // namespace trackdesk
