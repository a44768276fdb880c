#pragma once
// FFDecoder: decodes one stream of a probed movie.

#include <atomic>
#include <functional>
#include <memory>

#include "ff/export.h"
#include "ff/frames.h"
#include "ff/movie.h"
#include "ff/types.h"

namespace ff {

using VideoCallback = std::function<void(std::shared_ptr<VFrameCtx>)>;
using AudioCallback = std::function<void(std::shared_ptr<AFrameCtx>)>;

// Every operation may be called from any thread, concurrently with the others:
// the decoder serialises them itself. Failures give empty results, never exceptions.
class FF_API FFDecoder {
public:
    // Same as getMovieInfo: the cached context of the file, or null.
    static MovieCtx* probe(char const* path, std::atomic<bool>* abort);

    FFDecoder();
    // Ends pending asynchronous requests first: a request not yet started is
    // dropped (its callback is destroyed without being called); one already
    // running completes and its callback runs before the destructor returns.
    virtual ~FFDecoder();

    FFDecoder(FFDecoder const&) = delete;
    FFDecoder& operator=(FFDecoder const&) = delete;

    // Opens a video or audio stream of a context from probe/getMovieInfo.
    // An open decoder is closed first. A closed decoder opens again.
    bool open(StreamCtx const* stream);
    // Opens the stream as open() does, but later: the next request opens it
    // first while the decoder is still closed, an asynchronous one on the
    // worker thread, so that a caller who must not wait for the file (a GUI
    // thread) need not. Until then isOpened() is false and getImageDivider
    // answers for this stream; open() and close() forget it.
    void openOnFirstRequest(StreamCtx const* stream);
    // Waits for a running request, drops waiting ones (as the destructor does).
    void close();
    bool isOpened() const;

    // The opened stream's context, or null when closed.
    StreamCtx const* streamContex() const;

    // Preview: the smallest integer factor that brings the frame within 1920×1080.
    // Output, or a closed or audio decoder: 1.
    int getImageDivider(MemoryMode mode) const;

    // The frame displayed at the requested time: the last one whose start time is
    // at or before it (the first frame for earlier times, the last one past the end).
    // Empty on failure or when the decoder is closed or not a video decoder.
    std::shared_ptr<VFrameCtx> getVideoFrame(RequireVideoFrame const& req);
    // Returns at once; the callback runs later on the decoder's worker thread.
    // A request that has not started yet is replaced by a newer one (its callback
    // is called with an empty frame), and one that is running stops early and
    // gets an empty frame too, so scrubbing never decodes stale positions.
    // Frames are shared: a repeated request for the frame already returned may
    // give the same object. Treat them as read-only.
    void getVideoFrameAsync(RequireVideoFrame const& req, VideoCallback cb);
    // Decodes the frame of a getVideoFrameAsync request ahead of it and keeps
    // it at hand, calling nothing back. It runs to its end even when a newer
    // request arrives (which waits for it), so that the frame asked for next
    // is ready; one not yet started is replaced as any request.
    void prefetchVideoFrame(RequireVideoFrame const& req);
    // Gives up on the pictures asked for so far: a waiting video request is
    // dropped (its callback gets an empty frame) and a running one stops early,
    // as when a newer request replaces them; a prefetch still runs to its end.
    // For a caller who now takes its pictures from elsewhere.
    void cancelVideoRequests();

    // Exactly round(end × rate) − round(start × rate) samples (so that contiguous
    // ranges tile without a gap or overlap) in the requested layout, silence
    // where the stream has none. Empty on a bad request or a closed decoder.
    std::shared_ptr<AFrameCtx> getAudioFrame(RequireAudioFrame const& req);
    // As getVideoFrameAsync, except that a running audio request always completes.
    void getAudioFrameAsync(RequireAudioFrame const& req, AudioCallback cb);

    struct Impl;

private:
    friend struct DecoderAccess;
    std::shared_ptr<Impl> d_;  // shared with the worker thread
};

}  // namespace ff
