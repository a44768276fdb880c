#pragma once
// The per-frame request record that callers fill for a movie item.

#include <cstdint>

#include "reelview/export.h"

class QGraphicsItem;
class QImage;
class QPainter;

namespace orxa {

struct FrameRender;
// Draws a frame on the item's behalf: (the item's copy of the record, the
// item, the painter, the frame, drawArg).
using FrameDrawFn = void (*)(FrameRender* render, QGraphicsItem* item, QPainter* painter,
                             QImage* image, int drawArg);

// How a frame is drawn. Only mode, draw and drawArg are read by the item; the
// other fields travel with the record to the draw function.
struct FrameRender {
    uint32_t tag = 0;
    // 0: the item draws the frame; other values: draw draws it.
    // 2 and -2 also silence the item's audio.
    int32_t mode = 0;
    double ratio = 0.0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = -1;
    int32_t height = -1;
    FrameDrawFn draw = nullptr;
    int32_t drawArg = 0;
};

struct FramePts {
    bool noAudio = false;
    bool noVideo = false;
    int32_t timeMs = 0;
    int32_t reserved1 = 0;
    // Length of audio wanted with this frame.
    int32_t audioMs = 0;
    // Running number of the frame in an output pass.
    int32_t frameNo = 0;
    int32_t reserved2 = 0;
    // Output pass: copy the frame straight into the painter's image when the sizes match.
    bool toDevice = false;
    FrameRender render;
};

}  // namespace orxa
