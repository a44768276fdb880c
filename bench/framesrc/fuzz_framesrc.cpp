// libFuzzer target: arbitrary bytes as a movie file through probe, the first
// video frame and the first audio range. Built and run by fuzz.sh.

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ff/decoder.h"
#include "ff/movie.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    // A new name per input: the library caches contexts by path.
    static unsigned counter = 0;
    std::string const path =
        "/tmp/framesrc-fuzz-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    if (ff::MovieCtx* m = ff::FFDecoder::probe(path.c_str(), nullptr)) {
        if (m->videoCount_ > 0) {
            ff::FFDecoder dec;
            if (dec.open(m->streams_[m->videoIndex_[0]]))
                dec.getVideoFrame({{0, 1}, 1, dec.getImageDivider(ff::MemoryMode_Preview), 0});
        }
        if (m->audioCount_ > 0) {
            ff::FFDecoder dec;
            if (dec.open(m->streams_[m->audioIndex_[0]]))
                dec.getAudioFrame({{0, 1}, {1, 10}, ff::SampleFormat_S16, 44100, 2, 0});
        }
        ff::mem_collection(0);
    }
    std::remove(path.c_str());
    return 0;
}
