#pragma once
// Writes projects to a file on a thread of its own, so that the GUI thread
// only hands over a copy (which shares the tracks) and never waits for the
// JSON or the disk. A write asked for while one runs waits for it; a newer
// one replaces it (only the latest state matters). The snapshots are made
// and released on the caller's thread: the writer only reads them, so the
// tracks' copy-on-write sees them shared for as long as they are written.

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "orxt/project.h"
#include "orxt/status.h"

namespace trackdesk {

class AutosaveWriter {
public:
    // done: runs on the writer's thread after each write (to wake the
    // caller's thread, which then calls collect()).
    explicit AutosaveWriter(std::function<void()> done);
    ~AutosaveWriter();

    // Queues `project` for writing to `path` with the text `note` in a file
    // beside it (`path` + ".source"); returns the write's number.
    uint64_t write(orxt::Project project, const QString& path, const QString& note);
    // Releases the snapshots written; the status of the last write.
    orxt::Status collect();
    // Blocks until write number `ticket` (and all before it) is on disk.
    orxt::Status waitFor(uint64_t ticket);
    uint64_t lastWritten() const;
    // Drops the write not begun and waits for the one running (before the
    // autosave is removed, so that nothing writes it again).
    void discardAndWait();

private:
    struct Job {
        uint64_t ticket = 0;
        orxt::Project project;
        QString path;
        QString note;
    };
    void run();

    std::function<void()> done_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<Job> pending_;                // the next to write
    std::unique_ptr<Job> running_;                // being written
    std::vector<std::unique_ptr<Job>> finished_;  // written, snapshots still to release
    uint64_t nextTicket_ = 1;
    uint64_t written_ = 0;
    orxt::Status lastStatus_ = orxt::Status::success();
    bool stopping_ = false;
    std::thread thread_;
};

// The project as the autosave holds it: media paths made absolute from
// `baseDir`, since the autosave lives in another folder than the project.
orxt::Project withAbsoluteMedia(const orxt::Project& project, const QString& baseDir);

}  // namespace trackdesk
