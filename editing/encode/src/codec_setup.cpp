/*
 * Fills FFmpeg encoder contexts from the caller's picture and sound specs and the chosen preset,
 * and checks those specs. checkSpec() turns down the values the two setup functions could not work
 * with, such as a zero frame rate that would be inverted into a time base. The encoder has the
 * last word on pixel format, sample format and sample rate, so the context may differ from the
 * spec.
 */
#include "codec_setup.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace orxa::encode {

namespace {

bool isRgb(AVPixelFormat format) {
    AVPixFmtDescriptor const* d = av_pix_fmt_desc_get(format);
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

Status bad(std::string text) { return Status::failure(StatusCode::BadInput, std::move(text)); }

}  // namespace

void setUpVideo(AVCodecContext* c, VideoSpec const& v, PresetDef const& preset) {
    c->width = v.width;
    c->height = v.height;
    c->pix_fmt = encoderPixelFormat(preset.pictures, c->codec, v.pixelFormat);
    // One tick lasts one frame: 30000/1001 frames a second gives a time base of 1001/30000.
    c->time_base = av_inv_q(v.frameRate);
    c->framerate = v.frameRate;
    c->sample_aspect_ratio = v.sampleAspect;
    c->color_range = v.colorRange;
    c->colorspace = v.colorSpace;
    c->color_primaries = v.colorPrimaries;
    c->color_trc = v.colorTransfer;
    // Only for RGB turned into a non-RGB format; an RGB matrix tag would be wrong there, while
    // another matrix named by the spec is kept. 1080 lines get BT.709, 576 get BT.470BG.
    if (isRgb(v.pixelFormat) && !isRgb(c->pix_fmt)) {
        // Pictures made in RGB get the matrix players assume for their size.
        c->color_range = AVCOL_RANGE_MPEG;
        if (c->colorspace == AVCOL_SPC_UNSPECIFIED || c->colorspace == AVCOL_SPC_RGB)
            c->colorspace = v.height > 576 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
    }
    c->bit_rate = 0;  // constant quality: the presets' CRF or QP decides
}

void setUpAudio(AVCodecContext* c, AudioSpec const& a, PresetDef const& preset) {
    c->sample_fmt = encoderSampleFormat(c->codec, a.sampleFormat);
    c->sample_rate = encoderSampleRate(c->codec, a.sampleRate);
    // Frees what the old layout may own before it is overwritten.
    av_channel_layout_uninit(&c->ch_layout);
    av_channel_layout_default(&c->ch_layout, a.channels);
    // Uses the rate just chosen for the encoder, not the spec's, so a tick is one encoded sample.
    c->time_base = AVRational{1, c->sample_rate};
    c->bit_rate = preset.audioBitrate;
}

// Returns the first problem found; a stream that is absent is not checked, but at least one must
// be present.
Status checkSpec(OutputSpec const& spec) {
    if (spec.path.empty()) return bad("no file name given");
    if (!spec.video && !spec.audio) return bad(spec.path + ": neither pictures nor sound to write");
    if (spec.video) {
        VideoSpec const& v = *spec.video;
        if (v.width <= 0 || v.height <= 0) return bad("the pictures have no size");
        if (!av_pix_fmt_desc_get(v.pixelFormat)) return bad("the pictures have no pixel format");
        if (v.frameRate.num <= 0 || v.frameRate.den <= 0) return bad("the frame rate is not set");
        if (v.sampleAspect.num <= 0 || v.sampleAspect.den <= 0)
            return bad("the pixel aspect ratio is not set");
    }
    if (spec.audio) {
        AudioSpec const& a = *spec.audio;
        if (a.sampleRate <= 0) return bad("the sound has no sample rate");
        if (a.channels <= 0 || a.channels > 8) return bad("the sound needs 1 to 8 channels");
        if (av_get_bytes_per_sample(a.sampleFormat) <= 0)
            return bad("the sound has no sample format");
    }
    return {};
}

}  // namespace orxa::encode
