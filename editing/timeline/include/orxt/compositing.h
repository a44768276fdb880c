#pragma once
// How the clips of several tracks make one picture and one sound: where a
// picture sits in the frame and how that changes over time, stills and text
// as clips, the kinds of transition, and the sound's levels and fades.
//
// A transform places a clip's picture in a box given in fractions of the
// project's frame, so it holds whatever the frame size; the picture is fitted
// inside the box with its aspect kept, as a full-frame clip is fitted inside
// the frame. Keyframes are counted in project frames of the clip's source
// (the units of Clip::source on a video track), so they stay on the pictures
// they were set on when the clip is trimmed or split.

#include <QString>
#include <cstdint>
#include <vector>

#include "orxt/status.h"

namespace orxt {

struct Transform {
    double x = 0;  // the box's left edge, a fraction of the frame's width
    double y = 0;  // its top edge, a fraction of the frame's height
    double width = 1;
    double height = 1;
    double rotation = 0;  // degrees clockwise about the box's centre
    // Fractions of the source picture cut away on each side before fitting.
    double cropLeft = 0;
    double cropTop = 0;
    double cropRight = 0;
    double cropBottom = 0;
    double opacity = 1;  // 0 (not seen) to 1

    bool isIdentity() const;
    friend bool operator==(const Transform& a, const Transform& b);
    friend bool operator!=(const Transform& a, const Transform& b) { return !(a == b); }
};

// How a value moves from one keyframe to the next.
enum class Easing { Linear, EaseIn, EaseOut, EaseInOut };

struct TransformKey {
    int64_t frame = 0;  // a source frame of the clip (project frames)
    Transform value;
    Easing easing = Easing::Linear;  // of the way from this key to the next

    friend bool operator==(const TransformKey& a, const TransformKey& b) {
        return a.frame == b.frame && a.value == b.value && a.easing == b.easing;
    }
};

// Progress 0…1 through a segment shaped by the easing (ease in starts slowly,
// ease out ends slowly; both are cubic).
double eased(Easing easing, double progress);
// The transform at a source frame: `still` without keys, the first key's
// before it, the last one's after it, each field interpolated in between.
Transform transformAt(const Transform& still, const std::vector<TransformKey>& keys, int64_t frame);
// Whether every field is a finite number in its range, and if not, which.
Status checkTransform(const Transform& transform);
// Keys in order of their frames, none twice, each transform valid.
Status checkKeys(const std::vector<TransformKey>& keys);

// What a clip shows: a movie's frames, a still picture (a file of its own
// for any length of time), or text drawn by the editor.
enum class MediaKind { Movie, Image, Text };

// A still picture by its file name: PNG, JPEG, SVG, WebP, BMP.
bool isImagePath(const QString& path);

// How a text clip's text looks; sizes in pixels of a frame of the project's
// height, colours "#AARRGGBB".
struct TextStyle {
    QString font = QStringLiteral("Noto Sans CJK SC");
    int sizePx = 72;
    QString color = QStringLiteral("#ffffffff");
    QString outlineColor = QStringLiteral("#ff000000");
    int outlinePx = 0;
    QString shadowColor = QStringLiteral("#a0000000");
    int shadowPx = 0;  // how far the shadow falls, right and down

    friend bool operator==(const TextStyle& a, const TextStyle& b);
};

Status checkTextStyle(const TextStyle& style);

enum class TransitionKind {
    Dissolve,   // the first clip's picture fades into the second's
    FadeBlack,  // the first fades to black, the second fades in from it
    Wipe,       // the second comes in from an edge (WipeDirection)
};

// Which way a wipe's edge travels: left to right, the second picture comes in
// from the left edge (the default, and what a file without a direction means).
enum class WipeDirection { LeftToRight, RightToLeft, TopToBottom, BottomToTop };

}  // namespace orxt
