#pragma once
// Memory that FFmpeg writes pictures and samples into. Its SIMD paths store
// whole blocks, so the last pixels of a row (and the last row of a picture)
// may be written past the bytes that are asked for: rows are aligned and
// every buffer ends in padding nobody reads.

#include <cstddef>

#include "av_ptr.h"

namespace ff {

// Row stride and allocation size of a packed 4-byte-per-pixel picture.
struct RgbaLayout {
    int linesize = 0;  // bytes per row, a multiple of the SIMD block, >= 4 × width
    size_t bytes = 0;  // linesize × height plus the tail padding
};
RgbaLayout rgbaLayout(int width, int height);

// Bytes to allocate for `samples` interleaved samples of `channels` channels of
// `bytesPerSample` bytes that swresample writes into.
size_t paddedSampleBytes(int samples, int channels, int bytesPerSample);

// A buffer of at least `bytes` bytes; null when memory cannot be had.
AVBufferRef* allocPictureBuffer(size_t bytes);

// Tests replace the allocation to place canaries after each buffer's end; null
// restores av_buffer_alloc. Affects pools created afterwards.
using PictureAllocator = AVBufferRef* (*)(size_t bytes);
void setPictureAllocatorForTesting(PictureAllocator allocator);
PictureAllocator pictureAllocator();

}  // namespace ff
