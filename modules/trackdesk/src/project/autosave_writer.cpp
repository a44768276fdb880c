/*
 * Saves project snapshots on a background thread, with one slot for the waiting job and one for
 * the running job. write fills the waiting slot; run takes the job, saves it without holding the
 * lock and moves it to the finished list, which the caller's thread empties. One mutex guards the
 * slots and counters, and one condition variable announces new work, a finished write and the
 * stop.
 */
#include "autosave_writer.h"

#include <QDir>
#include <QFileInfo>

#include "autosave_store.h"
#include "orxt/otio_file.h"

namespace trackdesk {

// thread_ is the last member, so the mutex, slots and counters exist before run starts using them.
AutosaveWriter::AutosaveWriter(std::function<void()> done)
    : done_(std::move(done)), thread_([this] { run(); }) {}

// A job still waiting is written before the join returns, so destruction can block on the disk.
AutosaveWriter::~AutosaveWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

uint64_t AutosaveWriter::write(orxt::Project project, const QString& path, const QString& note) {
    auto job = std::make_unique<Job>();
    job->project = std::move(project);
    job->path = path;
    job->note = note;
    std::unique_ptr<Job> replaced;
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ticket = job->ticket = nextTicket_++;
        replaced = std::move(pending_);
        pending_ = std::move(job);
    }
    changed_.notify_all();
    // A replaced snapshot goes here, on the caller's thread, outside the lock.
    return ticket;
}

orxt::Status AutosaveWriter::collect() {
    // Declared before the lock, so it is destroyed after the unlock and freeing snapshots does not
    // hold up the writer.
    std::vector<std::unique_ptr<Job>> finished;
    std::lock_guard<std::mutex> lock(mutex_);
    finished.swap(finished_);
    return lastStatus_;
}

// If 3 is running and 5 replaces the waiting 4, written_ goes from 3 to 5, and waitFor(4) returns
// with the status of 5.
orxt::Status AutosaveWriter::waitFor(uint64_t ticket) {
    std::vector<std::unique_ptr<Job>> finished;
    std::unique_lock<std::mutex> lock(mutex_);
    // A replaced write counts as done once a later one is.
    changed_.wait(lock, [&] { return written_ >= ticket || stopping_; });
    finished.swap(finished_);
    return lastStatus_;
}

uint64_t AutosaveWriter::lastWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

void AutosaveWriter::discardAndWait() {
    std::unique_ptr<Job> dropped;
    std::vector<std::unique_ptr<Job>> finished;
    std::unique_lock<std::mutex> lock(mutex_);
    dropped = std::move(pending_);
    changed_.wait(lock, [&] { return !running_; });
    finished.swap(finished_);
}

void AutosaveWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || pending_; });
        if (!pending_) return;  // stopping with nothing left to write
        running_ = std::move(pending_);
        // The reference stays valid without the lock because only this thread moves running_.
        const Job& job = *running_;
        lock.unlock();
        orxt::Status status =
            makeAutosaveFolder(job.path)
                ? orxt::saveProject(job.project, job.path)
                : orxt::Status::failure(
                      QStringLiteral("cannot make the folder of %1").arg(job.path));
        // A failed save leaves the earlier note as it was.
        if (status) {
            QFile note(job.path + QStringLiteral(".source"));
            if (note.open(QIODevice::WriteOnly | QIODevice::Truncate))
                note.write(job.note.toUtf8());
        }
        lock.lock();
        written_ = job.ticket;
        lastStatus_ = status;
        // Released by the caller, on its thread.
        finished_.push_back(std::move(running_));
        changed_.notify_all();
        if (done_) {
            // Unlocked so that the callback may call methods that take mutex_.
            lock.unlock();
            done_();
            lock.lock();
        }
    }
}

orxt::Project withAbsoluteMedia(const orxt::Project& project, const QString& baseDir) {
    orxt::Project copy = project;
    for (size_t t = 0; t < copy.tracks.size(); ++t) {
        const orxt::Track& track = copy.track(t);
        for (size_t i = 0; i < track.items.size(); ++i) {
            const auto* clip = std::get_if<orxt::Clip>(&track.items[i]);
            if (!clip || clip->mediaUrl.isEmpty() || clip->mediaUrl.startsWith("file:") ||
                QDir::isAbsolutePath(clip->mediaUrl))
                continue;
            const QString absolute = orxt::mediaPath(clip->mediaUrl, baseDir);
            // editTrack is called only where a path changes, so the other tracks stay shared with
            // the original.
            std::get<orxt::Clip>(copy.editTrack(t).items[i]).mediaUrl = absolute;
        }
    }
    return copy;
}

}  // namespace trackdesk
