#include "open_deadline.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "broken_pipe.h"
#include "notes.h"

namespace winport {

namespace {

// One open on its thread; shared with the caller, who may stop waiting.
struct PendingOpen {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    MMRESULT result = MMSYSERR_ERROR;
    std::unique_ptr<PcmSink> sink;
};

// Devices with opens that were given up and still hang, by name. Never
// destroyed: a thread left behind may finish while the process ends.
struct HangingOpens {
    std::mutex mutex;
    std::map<std::string, int> count;
};

HangingOpens& hanging() {
    static HangingOpens* opens = new HangingOpens;
    return *opens;
}

void openOnItsThread(const std::shared_ptr<PendingOpen>& pending, const std::string& device,
                     const SinkOpener& open) {
    blockBrokenPipeSignal();  // closing a file PCM may write
    std::unique_ptr<PcmSink> sink;
    MMRESULT result = MMSYSERR_ERROR;
    try {
        result = open(sink);
    } catch (...) {
        result = MMSYSERR_NOMEM;
        sink.reset();
    }
    std::unique_lock<std::mutex> lock(pending->mutex);
    if (!pending->abandoned) {
        pending->result = result;
        pending->sink = std::move(sink);
        pending->finished = true;
        pending->done.notify_all();
        return;
    }
    lock.unlock();
    sink.reset();  // nobody wants it any more
    HangingOpens& opens = hanging();
    std::lock_guard<std::mutex> hangingLock(opens.mutex);
    if (--opens.count[device] <= 0) opens.count.erase(device);
}

}  // namespace

MMRESULT openWithin(const std::string& device, std::chrono::milliseconds deadline, SinkOpener open,
                    std::unique_ptr<PcmSink>& sink) {
    HangingOpens& opens = hanging();
    {
        std::lock_guard<std::mutex> lock(opens.mutex);
        if (opens.count.count(device) != 0) return MMSYSERR_NODRIVER;
    }
    auto pending = std::make_shared<PendingOpen>();
    std::thread(openOnItsThread, pending, device, std::move(open)).detach();

    std::unique_lock<std::mutex> lock(pending->mutex);
    if (pending->done.wait_for(lock, deadline, [&] { return pending->finished; })) {
        sink = std::move(pending->sink);
        return pending->result;
    }
    // Counted before the thread can see that it was given up, so that its
    // count down always follows this count up.
    pending->abandoned = true;
    {
        std::lock_guard<std::mutex> hangingLock(opens.mutex);
        ++opens.count[device];
    }
    lock.unlock();
    note("the device " + device + " did not open within " + std::to_string(deadline.count()) +
         " ms; given up");
    return MMSYSERR_NODRIVER;
}

}  // namespace winport
