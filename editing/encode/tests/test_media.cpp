/*
 * Generates pictures and sound whose values follow from position alone, feeds them to a movie
 * writer, and flattens frames to plain bytes for comparison. Because nothing is random or
 * remembered, a test can rebuild the expected frame from its number or first sample and compare it
 * with what was decoded. The clip writer depends on this too: it makes the sound in pieces that
 * join up into the one long run a test generates in a single call. The rest is small help with
 * temporary folders, file checks and test names.
 */
#include "test_media.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace encode_test {

using namespace orxa::encode;

namespace {
// The encoders' notes (x264's settings line for every movie) stay out of the test output.
int const quietLog = (av_log_set_level(AV_LOG_ERROR), 0);
}  // namespace

// Returns null when no buffer can be had. The pattern is written component by component through
// the format's descriptor, so planar and interleaved layouts, as well as 8-bit and deeper samples,
// share one loop.
ff::FramePtr makePicture(AVPixelFormat format, int width, int height, int64_t n) {
    ff::FramePtr f = ff::makeFrame();
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    AVPixFmtDescriptor const* d = av_pix_fmt_desc_get(format);
    int const depth = d->comp[0].depth;
    int const mask = (1 << depth) - 1;
    for (int c = 0; c < d->nb_components; ++c) {
        int const plane = d->comp[c].plane;
        bool const chroma = c == 1 || c == 2;
        // Subsampled sizes round up, so a picture 5 wide with a chroma shift of 1 has 3 chroma
        // columns, the last one included.
        int const w = chroma ? AV_CEIL_RSHIFT(width, d->log2_chroma_w) : width;
        int const h = chroma ? AV_CEIL_RSHIFT(height, d->log2_chroma_h) : height;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = f->data[plane] + y * f->linesize[plane];
            for (int x = 0; x < w; ++x) {
                // The mask wraps the sum into the bit depth. For x=63, y=47, n=39, c=0 the sum is
                // 189+235+273+10 = 707, stored as 195 in 8 bits and as 707 in 10.
                int const v = int((x * 3 + y * 5 + n * 7 + c * 41 + (x * y) % 13) & mask);
                uint8_t* at = row + x * d->comp[c].step + d->comp[c].offset;
                if (depth > 8)
                    *reinterpret_cast<uint16_t*>(at) = uint16_t(v);
                else
                    *at = uint8_t(v);
            }
        }
    }
    return f;
}

ff::FramePtr makeSound(AVSampleFormat format, int channels, int rate, int64_t first, int count) {
    ff::FramePtr f = ff::makeFrame();
    f->format = format;
    f->sample_rate = rate;
    f->nb_samples = count;
    av_channel_layout_default(&f->ch_layout, channels);
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    bool const planar = av_sample_fmt_is_planar(format);
    AVSampleFormat const packed = av_get_packed_sample_fmt(format);
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            // Counting from the start of the whole sound, not of this frame, is what makes
            // consecutive calls continue the same saw without a seam.
            int64_t const s = first + i;
            // A saw per channel, never silent for long, kept inside every format's range.
            int const v = int((s * (37 + ch * 11)) % 20000) - 10000;
            // Planar formats have one buffer per channel; packed ones share the first, where
            // sample 3 of channel 1 in stereo sits at index 3*2+1 = 7.
            uint8_t* base = planar ? f->extended_data[ch] : f->extended_data[0];
            size_t const at = planar ? size_t(i) : size_t(i) * size_t(channels) + size_t(ch);
            switch (packed) {
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<int16_t*>(base)[at] = int16_t(v);
                    break;
                case AV_SAMPLE_FMT_S32:
                    // v lies in -10000..9999, so the product stays within about ±655 million and
                    // cannot overflow 32 bits.
                    reinterpret_cast<int32_t*>(base)[at] = v * 65536;
                    break;
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(base)[at] = v / 32768.0f;
                    break;
                case AV_SAMPLE_FMT_DBL:
                    reinterpret_cast<double*>(base)[at] = v / 32768.0;
                    break;
                default:
                    break;
            }
        }
    return f;
}

std::vector<uint8_t> pictureBytes(AVFrame const* frame) {
    std::vector<uint8_t> out;
    AVPixelFormat const format = AVPixelFormat(frame->format);
    AVPixFmtDescriptor const* d = av_pix_fmt_desc_get(format);
    int const planes = av_pix_fmt_count_planes(format);
    for (int p = 0; p < planes; ++p) {
        bool const chroma = p == 1 || p == 2;
        int const h = chroma ? AV_CEIL_RSHIFT(frame->height, d->log2_chroma_h) : frame->height;
        // This is the width in bytes of the visible row, while frame->linesize may include
        // alignment padding whose content is arbitrary and would spoil a comparison.
        int const bytes = av_image_get_linesize(format, frame->width, p);
        for (int y = 0; y < h; ++y) {
            uint8_t const* row = frame->data[p] + y * frame->linesize[p];
            out.insert(out.end(), row, row + bytes);
        }
    }
    return out;
}

// Planar samples are woven together channel by channel, so a planar and a packed frame holding the
// same samples give equal bytes, whichever layout the decoder chose.
std::vector<uint8_t> soundBytes(AVFrame const* frame) {
    std::vector<uint8_t> out;
    AVSampleFormat const format = AVSampleFormat(frame->format);
    int const size = av_get_bytes_per_sample(format);
    int const channels = frame->ch_layout.nb_channels;
    if (!av_sample_fmt_is_planar(format)) {
        uint8_t const* d = frame->extended_data[0];
        return std::vector<uint8_t>(d, d + size_t(size) * channels * frame->nb_samples);
    }
    for (int i = 0; i < frame->nb_samples; ++i)
        for (int ch = 0; ch < channels; ++ch) {
            uint8_t const* s = frame->extended_data[ch] + size_t(i) * size;
            out.insert(out.end(), s, s + size);
        }
    return out;
}

OutputSpec clipSpec(std::string const& path, std::string const& preset, AVPixelFormat format,
                    AVRational rate, int width, int height, AVSampleFormat sound) {
    OutputSpec spec;
    spec.path = path;
    spec.preset = preset;
    VideoSpec v;
    v.width = width;
    v.height = height;
    v.pixelFormat = format;
    v.frameRate = rate;
    spec.video = v;
    if (sound != AV_SAMPLE_FMT_NONE) spec.audio = AudioSpec{48000, 2, sound};
    return spec;
}

// Passing a writer lets the caller question it afterwards. The first failure stops the writing and
// is returned, and finish is then not called. The spec needs its video part whenever the clip has
// frames, since the loop reads size, format and rate from it.
Status writeClip(Clip const& clip, MovieWriter* given) {
    MovieWriter own;
    MovieWriter& writer = given ? *given : own;
    Status s = writer.open(clip.spec);
    VideoSpec const* v = clip.spec.video ? &*clip.spec.video : nullptr;
    AudioSpec const* a = clip.spec.audio ? &*clip.spec.audio : nullptr;
    int64_t soundDone = 0;
    for (int64_t n = 0; s.ok() && n < clip.frames; ++n) {
        ff::FramePtr picture = makePicture(v->pixelFormat, v->width, v->height, n);
        s = writer.writeVideo(picture.get(), n);
        if (!a) continue;
        // The sound up to the end of this picture.
        int64_t const until = std::min<int64_t>(
            clip.samples,
            av_rescale_q(n + 1, av_inv_q(v->frameRate), AVRational{1, a->sampleRate}));
        // Each end is rounded from the start of the clip, so rounding errors don't add up: at
        // 30000/1001 the first picture brings 1602 samples and the second 1601, ending at 3203.
        // Once clip.samples is reached there is nothing left to give.
        if (s.ok() && until > soundDone) {
            ff::FramePtr sound = makeSound(a->sampleFormat, a->channels, a->sampleRate, soundDone,
                                           int(until - soundDone));
            s = writer.writeAudio(sound.get(), soundDone);
            soundDone = until;
        }
    }
    // Sound longer than the pictures goes out here in one piece: 40 frames at 25 per second cover
    // 76800 samples, so a clip of 77577 leaves 777.
    if (s.ok() && a && soundDone < clip.samples) {
        ff::FramePtr sound = makeSound(a->sampleFormat, a->channels, a->sampleRate, soundDone,
                                       int(clip.samples - soundDone));
        s = writer.writeAudio(sound.get(), soundDone);
    }
    if (s.ok()) s = writer.finish();
    return s;
}

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place, so the name must be a writable array. On failure the
    // path stays empty, which the destructor checks before removing anything.
    char name[] = "/tmp/encode_test.XXXXXX";
    char* made = mkdtemp(name);
    path_ = made ? made : "";
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string testName(std::string text) {
    // The test framework accepts only letters, digits and underscores in parameter names. The cast
    // matters because isalnum is undefined for negative char values.
    for (char& c : text)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

bool exists(std::string const& path) {
    // lstat doesn't follow links, so a symbolic link counts as existing even when its target is
    // gone.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The order is whatever the file system gives, and a folder that can't be opened yields an empty
// list.
std::vector<std::string> listFolder(std::string const& path) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto const& entry : std::filesystem::directory_iterator(path, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace encode_test
