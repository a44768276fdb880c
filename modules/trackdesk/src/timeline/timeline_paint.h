#pragma once
// Paints the timeline from its precomputed geometry: only the clips inside
// the view are visited (a binary search per row), and nothing is decoded
// (pictures and sound outlines come from the cache or not at all).

#include <QRect>
#include <functional>
#include <optional>
#include <vector>

#include "orxt/project.h"
#include "timeline_drag.h"

class QPainter;

namespace trackdesk {

class TimelineLayout;
class TimelineMedia;
class TimelineScale;

struct TimelineScene {
    const orxt::Project& project;
    const TimelineLayout& layout;
    const TimelineScale& scale;
    TimelineMedia& media;
    std::function<QString(const orxt::Clip&)> fileOf;  // the local file a clip plays
    QRect headers;                                     // left of the tracks, under the ruler
    QRect ruler;
    QRect tracks;
    int rowsScroll = 0;  // pixels of rows above the view
    int64_t playhead = 0;
    const std::vector<orxt::ClipId>& selection;
    std::optional<MoveOutline> outline;
    orxt::ClipId selectedTransition = 0;
};

void paintTimeline(QPainter& painter, const TimelineScene& scene);

// The hide toggle (an eye) in a video track's header band.
QRect hideToggleRect(const QRect& headerBand);

}  // namespace trackdesk
