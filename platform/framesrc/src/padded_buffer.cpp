#include "padded_buffer.h"

#include <atomic>

namespace ff {

namespace {

// The widest store of swscale's and swresample's SIMD code (AVX-512: 64 bytes)
// and the padding FFmpeg itself keeps after its buffers.
int const kAlign = 64;
size_t const kTail = 2 * AV_INPUT_BUFFER_PADDING_SIZE;

std::atomic<PictureAllocator> g_allocator{nullptr};

}  // namespace

RgbaLayout rgbaLayout(int width, int height) {
    RgbaLayout l;
    l.linesize = FFALIGN(width * 4, kAlign);
    l.bytes = size_t(l.linesize) * size_t(height) + kTail;
    return l;
}

size_t paddedSampleBytes(int samples, int channels, int bytesPerSample) {
    size_t const bytes =
        size_t(samples > 0 ? samples : 0) * size_t(channels) * size_t(bytesPerSample);
    return FFALIGN(bytes, size_t(kAlign)) + kTail;
}

AVBufferRef* allocPictureBuffer(size_t bytes) { return pictureAllocator()(bytes); }

void setPictureAllocatorForTesting(PictureAllocator allocator) { g_allocator = allocator; }

PictureAllocator pictureAllocator() {
    PictureAllocator a = g_allocator.load();
    return a ? a : av_buffer_alloc;
}

}  // namespace ff
