#pragma once
// Writes a movie file from pictures and sound with exact times: pictures
// numbered in frames at a rational rate, sound placed by its sample count.
//
//   MovieWriter writer;
//   Status s = writer.open(spec);            // checks the preset, opens NAME.part
//   s = writer.writeVideo(frame, n);         // in the decoder's own pixel format
//   s = writer.writeAudio(samples, first);
//   s = writer.finish();                     // renames NAME.part to NAME
//
// The file is written to NAME.part beside the target and renamed only when it is
// complete. The first failure (or a cancel) removes the part file, and every later
// call returns that same status; destroying an unfinished writer removes it too.
// Pictures and sound are best given in step (a picture, then the sound up to its
// end): the muxer interleaves them and holds what runs ahead in memory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

#include "encode/presets.h"
#include "encode/status.h"

struct AVFrame;

namespace orxa::encode {

// The pictures as the decoder gives them. Pictures of another size or format are
// converted too; those of this one go to the encoder unchanged when it takes them.
struct VideoSpec {
    int width = 0;
    int height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational frameRate{0, 1};  // frames per second; frame numbers count at this rate
    AVRational sampleAspect{1, 1};
    AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
    AVColorSpace colorSpace = AVCOL_SPC_UNSPECIFIED;
    AVColorPrimaries colorPrimaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic colorTransfer = AVCOL_TRC_UNSPECIFIED;
};

// The sound as it is given: any sample format, planar or interleaved.
struct AudioSpec {
    int sampleRate = 0;
    int channels = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
};

// A cue of the movie's subtitle stream: its text (UTF-8, lines split by '\n')
// shown from startMs to endMs after the movie's start.
struct SubtitleEvent {
    int64_t startMs = 0;
    int64_t endMs = 0;
    std::string text;
};

struct OutputSpec {
    std::string path;  // .mp4, .mkv or .webm
    std::string preset = kDefaultPreset;
    bool overwrite = false;  // replace a file already at `path`
    std::optional<VideoSpec> video;
    std::optional<AudioSpec> audio;
    // A subtitle stream when not empty: mov_text in .mp4, SubRip in .mkv
    // (WebM takes neither: refused at open).
    std::vector<SubtitleEvent> subtitles;
};

class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter();
    MovieWriter(MovieWriter const&) = delete;
    MovieWriter& operator=(MovieWriter const&) = delete;

    Status open(OutputSpec const& spec);

    // The picture shown from frame `number` on (frames at the output's frame rate from the
    // movie's start); numbers must increase. The frame is only read.
    Status writeVideo(AVFrame const* frame, int64_t number);

    // Sound whose first sample is sample `first` from the movie's start. A gap after
    // the sound given so far is filled with silence; sound that goes back is refused.
    Status writeAudio(AVFrame const* samples, int64_t first);

    // Ends the streams, completes the file and renames it to the target.
    Status finish();

    // From any thread: the writer stops at the next picture, sound or file write,
    // and that call (or the one after) returns Cancelled.
    void cancel();

    std::string partPath() const;
    // Pictures that had to be converted to the encoder's format.
    int64_t convertedPictures() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orxa::encode
