#pragma once
// Pictures and sound of a known pattern for the encoder's tests, and what
// they decode back to.

#include <cstdint>
#include <string>
#include <vector>

#include "av_ptr.h"
#include "encode/movie_writer.h"

namespace encode_test {

// Picture `n` of a pattern that differs in every pixel, plane and frame, with
// values inside the format's bit depth.
ff::FramePtr makePicture(AVPixelFormat format, int width, int height, int64_t n);
// `count` samples from sample `first` on of a pattern that differs per channel.
ff::FramePtr makeSound(AVSampleFormat format, int channels, int rate, int64_t first, int count);

// The picture's visible bytes, plane by plane (rows without their padding).
std::vector<uint8_t> pictureBytes(AVFrame const* frame);
// The sound's bytes, interleaved per sample when planar.
std::vector<uint8_t> soundBytes(AVFrame const* frame);

struct Clip {
    orxa::encode::OutputSpec spec;
    int64_t frames = 0;   // pictures 0 .. frames-1
    int64_t samples = 0;  // sound, given in step with the pictures
};
// An OutputSpec of w×h pictures at `rate` (and 48 kHz stereo sound of `sound` unless NONE).
orxa::encode::OutputSpec clipSpec(std::string const& path, std::string const& preset,
                                  AVPixelFormat format, AVRational rate, int width = 64,
                                  int height = 48, AVSampleFormat sound = AV_SAMPLE_FMT_S16);
// Writes the clip's pictures with the sound up to each picture's end between them.
orxa::encode::Status writeClip(Clip const& clip, orxa::encode::MovieWriter* writer = nullptr);

// A fresh empty folder, removed with everything in it when it goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string const& path() const { return path_; }
    std::string file(std::string const& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

bool exists(std::string const& path);
// `text` as a test name: letters and digits, every other character an underscore.
std::string testName(std::string text);
// Every name in the folder.
std::vector<std::string> listFolder(std::string const& path);

}  // namespace encode_test
