#pragma once
// Draws one clip of the timeline: its box in the colour of its kind, its name,
// a thumbnail at each end of a picture clip, the outline of a sound clip's
// sound, small marks where the picture can be cut without encoding again, and what state it is in
// (selected, under the playhead, offline). Everything it draws is handed to it; it asks for
// nothing.

#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

#include "orxt/project.h"
#include "waveform.h"

class QPainter;

namespace trackdesk {

struct ClipLook {
    orxt::TrackKind kind = orxt::TrackKind::Video;
    QString name;
    bool selected = false;
    bool underPlayhead = false;
    bool offline = false;
    QImage firstPicture;  // null: none yet
    QImage lastPicture;
    // The file's sound outline and which part of it the clip plays, as
    // fractions of the file: [from, to).
    const Waveform* sound = nullptr;
    double soundFrom = 0.0;
    double soundTo = 1.0;
    // Where in the box a cut needs no encoding (x in view coordinates).
    std::vector<double> cleanCuts;
};

// `box` is the whole clip in view coordinates (it may reach past `visible`,
// the part of the view to draw in).
void paintClip(QPainter& painter, const QRectF& box, const QRectF& visible, const ClipLook& look);

}  // namespace trackdesk
