// encode_write_clip PATH PRESET FRAMES WIDTH HEIGHT: writes the tests' pattern
// (pictures only) and prints "frame N" after each picture, then "ok" or
// "STATUS NAME|message". For the tests that need a process of its own: a file
// size limit, another user, a kill at a random moment.

#include <cstdio>
#include <cstdlib>

#include "test_media.h"

using namespace orxa::encode;

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s PATH PRESET FRAMES WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    int const width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    OutputSpec const spec = encode_test::clipSpec(argv[1], argv[2], AV_PIX_FMT_YUV420P, {25, 1},
                                                  width, height, AV_SAMPLE_FMT_NONE);
    MovieWriter writer;
    Status s = writer.open(spec);
    long const frames = std::atol(argv[3]);
    for (long n = 0; s.ok() && n < frames; ++n) {
        ff::FramePtr picture = encode_test::makePicture(AV_PIX_FMT_YUV420P, width, height, n);
        s = writer.writeVideo(picture.get(), n);
        std::printf("frame %ld\n", n);
        std::fflush(stdout);
    }
    if (s.ok()) s = writer.finish();
    if (s.ok())
        std::printf("ok\n");
    else
        std::printf("%s|%s\n", statusName(s.code), s.message.c_str());
    return s.ok() ? 0 : 1;
}
