/*
 * Pairs each FFmpeg handle type with a stateless deleter, so a handle is released on every path
 * out of its scope, early returns and exceptions included. std::unique_ptr skips the deleter when
 * it holds null, so none of them tests for it.
 */
#pragma once
// FFmpeg handles owned by std::unique_ptr with their own free functions.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace ff {

struct FormatCloser {
    // Closes the input's file too, so this suits contexts opened for reading, not muxers. FFmpeg
    // nulls the pointer it is given, here just the local parameter.
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct CodecFreer {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFreer {
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};
struct SwrFreer {
    void operator()(SwrContext* p) const { swr_free(&p); }
};
// Gives up one reference; the data is freed when the last one goes.
struct BufferUnref {
    void operator()(AVBufferRef* p) const { av_buffer_unref(&p); }
};
// Buffers still held by frames outlive the pool: FFmpeg frees them as they come back.
struct PoolUninit {
    void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};
struct FifoFreer {
    void operator()(AVAudioFifo* p) const { av_audio_fifo_free(p); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;
using BufferPtr = std::unique_ptr<AVBufferRef, BufferUnref>;
using PoolPtr = std::unique_ptr<AVBufferPool, PoolUninit>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoFreer>;

// Null when out of memory; otherwise the frame has no data buffers yet.
inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
// Also null when out of memory, so check before use.
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

}  // namespace ff
