#pragma once
// The proxy's picture size: the source's displayed shape (its pixel aspect
// applied) fitted into 960x540, never enlarged, in even numbers for 4:2:0.

extern "C" {
#include <libavutil/rational.h>
}

namespace orxa::proxy {

struct PictureSize {
    int width = 0;
    int height = 0;
};

PictureSize proxySize(int width, int height, AVRational sampleAspect);

}  // namespace orxa::proxy
