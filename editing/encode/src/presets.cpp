/*
 * Holds the table of presets and settles which container, encoders and formats an export uses. The
 * file name picks the container and the preset names the encoders; resolveEncoders() then makes
 * sure that FFmpeg has them and that the container takes them. The encoder...Format() and
 * encoderSampleRate() functions fit the source's properties to what the chosen encoder lists.
 */
#include "presets.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <strings.h>

#include <cstring>

#include "encode/presets.h"

namespace orxa::encode {

namespace {

// The order here is the order of presetNames(). A null audio encoder means that resolveEncoders()
// picks one by the input's sample format. The names are written out again in the message of
// checkPreset(), so a new preset belongs there too.
PresetDef const kPresets[] = {
    {"h264",
     "libx264",
     {{"preset", "medium"}, {"crf", "18"}},
     PictureChoice::Delivery,
     "aac",
     192000,
     false},
    {"h264-fast",
     "libx264",
     {{"preset", "veryfast"}, {"crf", "23"}},
     PictureChoice::Delivery,
     "aac",
     192000,
     false},
    // QP 0 is lossless whatever the preset; veryfast keeps it quick at a moderate size.
    {"lossless",
     "libx264",
     {{"preset", "veryfast"}, {"qp", "0"}},
     PictureChoice::SourceChroma,
     nullptr,
     0,
     true},
    {"webm",
     "libvpx-vp9",
     {{"crf", "31"}, {"deadline", "good"}, {"cpu-used", "4"}, {"row-mt", "1"}},
     PictureChoice::Delivery,
     "libopus",
     128000,
     false},
    // Proxies: every picture a keyframe, made to be decoded fast; the picture only.
    // MJPEG at a fixed quantiser (full-range 4:2:0, as JPEG is), and intra-only H.264
    // without CABAC or the loop filter.
    {"proxy-mjpeg",
     "mjpeg",
     {{"flags", "+qscale"}, {"qmin", "4"}, {"qmax", "4"}},
     PictureChoice::Delivery,
     nullptr,
     0,
     false},
    {"proxy-h264",
     "libx264",
     {{"preset", "ultrafast"}, {"tune", "fastdecode"}, {"crf", "20"}, {"g", "1"}},
     PictureChoice::Delivery,
     nullptr,
     0,
     false},
};

bool endsWith(std::string const& s, char const* tail) {
    size_t const n = std::char_traits<char>::length(tail);
    // Ignores case, so "A.MKV" matches ".mkv". The name must be longer than the ending: a bare
    // ".mp4" is refused.
    return s.size() > n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

Status missing(PresetDef const& preset, char const* encoder) {
    return Status::failure(StatusCode::EncoderMissing,
                           std::string("the ") + preset.name + " preset needs the " + encoder +
                               " encoder, which this FFmpeg does not have");
}

Status unfit(PresetDef const& preset, AVCodec const* codec, AVOutputFormat const* container) {
    return Status::failure(StatusCode::UnsupportedContainer,
                           std::string("the ") + preset.name + " preset's " + codec->name +
                               " cannot be written into " + container->long_name);
}

// Looks through an FFmpeg list closed by `end`. A null list gives false although FFmpeg means "no
// limits stated" by it, so the callers test for null themselves.
template <typename T>
bool listed(T const* list, T value, T end) {
    for (; list && *list != end; ++list)
        if (*list == value) return true;
    return false;
}

}  // namespace

std::vector<std::string> presetNames() {
    std::vector<std::string> names;
    for (PresetDef const& p : kPresets) names.emplace_back(p.name);
    return names;
}

// Compares names exactly, case included. The pointer leads into the static table and stays valid
// for the whole run.
PresetDef const* findPreset(std::string const& name) {
    for (PresetDef const& p : kPresets)
        if (name == p.name) return &p;
    return nullptr;
}

// Null for any other ending, which checkPreset() reports as an unsupported container.
// resolveEncoders() reads the container without a test, so check the path first.
AVOutputFormat const* containerFor(std::string const& path) {
    if (endsWith(path, ".mp4")) return av_guess_format("mp4", nullptr, nullptr);
    if (endsWith(path, ".mkv")) return av_guess_format("matroska", nullptr, nullptr);
    if (endsWith(path, ".webm")) return av_guess_format("webm", nullptr, nullptr);
    return nullptr;
}

char const* losslessAudioEncoder(AVSampleFormat input) {
    // Folds planar formats into packed ones, so S16P picks FLAC just as S16 does.
    switch (av_get_packed_sample_fmt(input)) {
        case AV_SAMPLE_FMT_S16:
            return "flac";
        case AV_SAMPLE_FMT_S32:
            return "pcm_s32le";
        case AV_SAMPLE_FMT_DBL:
            return "pcm_f64le";
        case AV_SAMPLE_FMT_U8:
            return "pcm_u8";
        default:
            return "pcm_f32le";
    }
}

Status resolveEncoders(PresetDef const& preset, AVOutputFormat const* container,
                       AVSampleFormat sound, Encoders* out) {
    if (preset.matroskaOnly && strcmp(container->name, "matroska") != 0)
        return Status::failure(
            StatusCode::UnsupportedContainer,
            std::string("the ") + preset.name + " preset writes Matroska only: name the file .mkv");
    AVCodec const* video = avcodec_find_encoder_by_name(preset.videoEncoder);
    if (!video) return missing(preset, preset.videoEncoder);
    // Only 1 is a yes. The call can also return a negative value when the container cannot tell,
    // and that counts as a no.
    if (avformat_query_codec(container, video->id, FF_COMPLIANCE_NORMAL) != 1)
        return unfit(preset, video, container);
    AVCodec const* audio = nullptr;
    // NONE stands for a movie without sound; the audio encoder then stays null.
    if (sound != AV_SAMPLE_FMT_NONE) {
        char const* name = preset.audioEncoder ? preset.audioEncoder : losslessAudioEncoder(sound);
        audio = avcodec_find_encoder_by_name(name);
        if (!audio) return missing(preset, name);
        if (avformat_query_codec(container, audio->id, FF_COMPLIANCE_NORMAL) != 1)
            return unfit(preset, audio, container);
    }
    // Written only after every check has passed, so a failure leaves `out` as it was.
    out->video = video;
    out->audio = audio;
    return {};
}

// SourceChroma stays as near to the source as the encoder allows: yuv444p remains yuv444p with
// libx264. Delivery aims at 8-bit 4:2:0 that players commonly take, so yuv422p and 10-bit 4:2:0
// both become yuv420p.
AVPixelFormat encoderPixelFormat(PictureChoice choice, AVCodec const* codec, AVPixelFormat source) {
    AVPixelFormat const* formats = codec->pix_fmts;
    bool const taken = listed(formats, source, AV_PIX_FMT_NONE);
    if (choice == PictureChoice::SourceChroma) {
        if (taken || !formats) return source;
        return avcodec_find_best_pix_fmt_of_list(formats, source, 0, nullptr);
    }
    AVPixFmtDescriptor const* d = av_pix_fmt_desc_get(source);
    // A log2 of 1 both ways means chroma at half width and half height. The test does not ask for
    // separate planes, so NV12 passes as well if the encoder lists it.
    bool const planar420 = d && d->nb_components >= 3 && !(d->flags & AV_PIX_FMT_FLAG_RGB) &&
                           d->log2_chroma_w == 1 && d->log2_chroma_h == 1 &&
                           d->comp[0].depth == 8 && !(d->flags & AV_PIX_FMT_FLAG_ALPHA);
    return taken && planar420 ? source : AV_PIX_FMT_YUV420P;
}

AVSampleFormat encoderSampleFormat(AVCodec const* codec, AVSampleFormat input) {
    AVSampleFormat const* formats = codec->sample_fmts;
    // Without a list the encoder states no limits, so the input's format is kept.
    if (!formats || listed(formats, input, AV_SAMPLE_FMT_NONE)) return input;
    // The same kind in the other layout (planar or packed), else the encoder's first.
    AVSampleFormat const twin = av_sample_fmt_is_planar(input) ? av_get_packed_sample_fmt(input)
                                                               : av_get_planar_sample_fmt(input);
    // With an encoder that lists only FLTP, FLT input finds its twin FLTP; S16 has the twin S16P,
    // which is not listed, and falls back to the first entry, again FLTP.
    return listed(formats, twin, AV_SAMPLE_FMT_NONE) ? twin : formats[0];
}

// With rates of 48000, 24000, 16000, 12000 and 8000, an input of 44100 gives 48000 and 22050 gives
// 24000, while 96000 is above them all and gets the highest, 48000.
int encoderSampleRate(AVCodec const* codec, int input) {
    int const* rates = codec->supported_samplerates;
    if (!rates || listed(rates, input, 0)) return input;
    // The lowest rate at or above the input's, else the highest there is.
    int best = 0, highest = 0;
    // Looks at the whole list, since its order is not fixed; a rate of 0 ends it.
    for (; *rates; ++rates) {
        if (*rates >= input && (best == 0 || *rates < best)) best = *rates;
        if (*rates > highest) highest = *rates;
    }
    return best ? best : highest;
}

Status checkPreset(std::string const& name, std::string const& path) {
    PresetDef const* preset = findPreset(name);
    if (!preset)
        return Status::failure(StatusCode::UnknownPreset,
                               "there is no preset named \"" + name +
                                   "\" (h264, h264-fast, lossless, webm, proxy-mjpeg, proxy-h264)");
    AVOutputFormat const* container = containerFor(path);
    if (!container)
        return Status::failure(StatusCode::UnsupportedContainer,
                               path + ": the file name must end in .mp4, .mkv or .webm");
    Encoders encoders;
    // Assumes 16-bit sound, because the real format is not known here, and drops the encoders
    // found. A preset's sound encoder is therefore checked even for a movie that will have no
    // sound.
    return resolveEncoders(*preset, container, AV_SAMPLE_FMT_S16, &encoders);
}

}  // namespace orxa::encode
