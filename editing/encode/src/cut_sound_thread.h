#pragma once
// The sound of a lossless cut, mixed and encoded on a thread of its own while
// the cut's thread copies and encodes pictures. The thread asks for each
// output frame's sound in order, encodes it and hands the packets, with a mark
// after each frame's, to a bounded queue; the cut's thread takes them from it
// after each piece of pictures and writes them to the muxer up to the mark of
// the pictures' end, so the file gets the same packets at the same places as
// when the sound was encoded in line. A failure or a cancel on the thread
// comes to the cut's thread as the status of the next write.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "encode/lossless_cut.h"
#include "sound_stream.h"

namespace orxa::encode {

class CutSoundThread {
public:
    // No sound when `sound` is null: every call then does nothing.
    explicit CutSoundThread(CutSound const* sound) : sound_(sound) {}
    // Stops the thread and waits for it (before the muxer goes).
    ~CutSoundThread();
    CutSoundThread(CutSoundThread const&) = delete;
    CutSoundThread& operator=(CutSoundThread const&) = delete;

    // Adds the sound's stream to the muxer (before it starts).
    Status open(Muxer& muxer, AVCodec const* codec, PresetDef const& preset);
    // Starts encoding the sound of output frames [0, frames) (once the muxer has
    // started); `cancel` stops it.
    void start(int64_t frames, std::atomic<bool> const* cancel);
    // Writes the sound of the frames before `endFrame` to the muxer, waiting
    // for the thread to have encoded it.
    Status writeUpTo(Muxer& muxer, int64_t endFrame);
    // Writes the rest, the encoder's end included, and ends the thread.
    Status finish(Muxer& muxer);

private:
    // One entry of the queue: a packet, or else the mark that the sound of
    // frames before `framesDone` was encoded (or, at the end, the thread's status).
    struct Entry {
        ff::PacketPtr packet;
        int64_t framesDone = 0;
        bool last = false;
        Status status;
    };

    void run(int64_t frames, std::atomic<bool> const* cancel);
    Status encodeAll(int64_t frames, std::atomic<bool> const* cancel);
    // Waits for room (false when stopped).
    bool push(Entry entry);
    void stop();

    CutSound const* sound_;
    SoundStream stream_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> queue_;
    bool stopping_ = false;
    // Marks and the thread's end read by the cut's thread.
    int64_t framesWritten_ = 0;
    bool ended_ = false;
    Status endStatus_;
};

}  // namespace orxa::encode
