/*
 * Encodes the cut's sound on a second thread and passes it to the cut's thread through one bounded
 * queue of packets and frame marks. The calls go open, start, writeUpTo after each stretch of
 * pictures, then finish; encoded packets reach the muxer from the cut's thread alone. The mutex
 * guards the queue and the stop flag, while the write progress and the end status belong to the
 * cut's thread and need no lock.
 */
#include "cut_sound_thread.h"

namespace orxa::encode {

namespace {

// About forty seconds of AAC ahead of the pictures; the thread waits beyond it.
size_t const kMostWaiting = 4096;

}  // namespace

CutSoundThread::~CutSoundThread() { stop(); }

void CutSoundThread::stop() {
    {
        // Set under the lock so that a push between testing the flag and going to sleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The encoder goes on the cut's thread, after the thread that used it.
    stream_.close();
}

Status CutSoundThread::open(Muxer& muxer, AVCodec const* codec, PresetDef const& preset) {
    if (!sound_) return {};
    return stream_.open(muxer, codec, sound_->format, preset, [this](AVPacket* p) -> Status {
        Entry e;
        e.packet = ff::makePacket();
        if (!e.packet) return Status::failure(StatusCode::EncodeFailed, "out of memory");
        // The queue takes over the packet's data; the encoder's own packet is left blank.
        av_packet_move_ref(e.packet.get(), p);
        if (!push(std::move(e))) return Status::failure(StatusCode::Cancelled, "cut cancelled");
        return {};
    });
}

void CutSoundThread::start(int64_t frames, std::atomic<bool> const* cancel) {
    if (!sound_) return;
    thread_ = std::thread([this, frames, cancel] { run(frames, cancel); });
}

bool CutSoundThread::push(Entry entry) {
    std::unique_lock<std::mutex> lock(mutex_);
    // One condition serves both directions, room here and entries in writeUpTo, so the
    // notifications wake all waiters.
    changed_.wait(lock, [this] { return stopping_ || queue_.size() < kMostWaiting; });
    if (stopping_) return false;
    queue_.push_back(std::move(entry));
    lock.unlock();
    changed_.notify_all();
    return true;
}

void CutSoundThread::run(int64_t frames, std::atomic<bool> const* cancel) {
    Entry end;
    end.status = encodeAll(frames, cancel);
    end.framesDone = frames;
    end.last = true;
    // The end goes in even over the bound, so the cut's thread always hears of it.
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(end));
    changed_.notify_all();
}

Status CutSoundThread::encodeAll(int64_t frames, std::atomic<bool> const* cancel) {
    for (int64_t n = 0; n < frames; ++n) {
        if (cancel->load()) return Status::failure(StatusCode::Cancelled, "cut cancelled");
        AVFrame const* samples = nullptr;
        int64_t first = 0;
        Status s = sound_->frame(n, &samples, &first);
        if (s.ok()) s = stream_.write(samples, first);
        if (!s.ok()) return s;
        Entry mark;
        // The mark goes in after the frame's packets: once framesDone 3 is read, whatever frames 0
        // to 2 produced has been written.
        mark.framesDone = n + 1;
        if (!push(std::move(mark))) return Status::failure(StatusCode::Cancelled, "cut cancelled");
    }
    return stream_.finish();
}

Status CutSoundThread::writeUpTo(Muxer& muxer, int64_t endFrame) {
    if (!sound_) return {};
    while (!ended_ && framesWritten_ < endFrame) {
        Entry e;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // This wait ends because run queues an end entry even after a failure or a cancel;
            // start must have been called first.
            changed_.wait(lock, [this] { return !queue_.empty(); });
            e = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        if (e.packet) {
            if (Status s = muxer.write(e.packet.get()); !s.ok()) return s;
            continue;
        }
        framesWritten_ = e.framesDone;
        if (e.last) {
            ended_ = true;
            endStatus_ = e.status;
        }
    }
    return endStatus_;
}

Status CutSoundThread::finish(Muxer& muxer) {
    if (!sound_) return {};
    // The packets the encoder gives out when flushed come after the last frame's mark, where
    // writeUpTo may already have stopped.
    while (!ended_) {
        // Past every frame: only the end mark stops it.
        if (Status s = writeUpTo(muxer, INT64_MAX); !s.ok()) return s;
    }
    stop();
    return endStatus_;
}

}  // namespace orxa::encode
