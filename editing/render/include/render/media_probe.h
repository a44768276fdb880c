#pragma once
// What the render engine needs to know about a source's picture before it
// draws it: size, rate and the decoder's own pixel format.
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "orxt/rational.h"
#include "render/status.h"

namespace orxr {

struct VideoInfo {
    int width = 0;
    int height = 0;
    orxt::Rate frameRate{25, 1};
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries colorPrimaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colorTransfer = AVCOL_TRC_UNSPECIFIED;
    bool hasSound = false;
};

// Opens the file and reads its first video stream's parameters; a failure
// names the file and says why.
Status probeVideo(const std::string& path, VideoInfo* info);

}  // namespace orxr
