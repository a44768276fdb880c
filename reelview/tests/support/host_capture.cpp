/*
 * Swaps recording services into the module host's interface for the lifetime of a HostCapture and
 * puts the former ones back afterwards. Both recorders append to vectors in their owner under its
 * mutex, so calls from several threads are kept whole, and the accessors return copies. The host
 * itself is started at the first capture and stays up until the process exits.
 */
#include "host_capture.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace rvtest {

class HostCapture::Logger : public mh::Logger {
public:
    explicit Logger(HostCapture* owner) : owner_(owner) {}
    void log(int level, const char* tag, const char* file, int line, const char* format,
             ...) override {
        va_list args;
        va_start(args, format);
        vlog(level, tag, file, line, format, args);
        va_end(args);
    }
    void vlog(int level, const char*, const char* file, int line, const char* format,
              va_list args) override {
        // Longer messages are cut to 1023 characters. The text is formatted before the lock is
        // taken, which keeps the locked part short.
        char text[1024];
        std::vsnprintf(text, sizeof text, format, args);
        std::lock_guard<std::mutex> lock(owner_->mutex_);
        owner_->logs_.push_back({level, file ? file : "", line, text});
    }
    // The level is fixed and setLevel is ignored, so the code under test cannot turn the recording
    // down.
    int level() const override { return 9; }
    void setLevel(int) override {}
    void flush() override {}

private:
    HostCapture* owner_;
};

class HostCapture::Tracer : public mh::Tracer {
public:
    explicit Tracer(HostCapture* owner) : owner_(owner) {}
    uint64_t enter(const char* function, const char*, int line, int) override {
        std::lock_guard<std::mutex> lock(owner_->mutex_);
        owner_->traces_.push_back({true, function ? function : "", line});
        // The count is taken after the append, so the token is never 0. leave ignores it, and
        // events pair up by their order alone.
        return owner_->traces_.size();
    }
    void leave(int line, uint64_t) override {
        std::lock_guard<std::mutex> lock(owner_->mutex_);
        owner_->traces_.push_back({false, "", line});
    }

private:
    HostCapture* owner_;
};

namespace {
mh::Interface* startedHost() {
    if (mh::Interface* iface = mh::GetInterface()) return iface;
    // The host's settings and log go to a private folder, never the user's.
    static QTemporaryDir dir;
    // The folders must be in the environment before InitModhost runs.
    qputenv("ORX_CONFIG_DIR", QDir(dir.path()).filePath("config").toUtf8());
    qputenv("ORX_LOG_DIR", QDir(dir.path()).filePath("log").toUtf8());
    static char name[] = "reelview_tests";
    static char* argv[] = {name, nullptr};
    mh::InitModhost(1, argv);
    // Registered after dir was constructed, so at exit it runs before dir's destructor and the
    // host shuts down while its folder still exists.
    std::atexit([] { mh::UninitModhost(); });
    return mh::GetInterface();
}
}  // namespace

// The services found here are saved, not assumed to be the host's defaults, so nested captures
// work if they are destroyed in reverse order.
HostCapture::HostCapture() : logger_(new Logger(this)), tracer_(new Tracer(this)) {
    mh::Interface* iface = startedHost();
    savedLogger_ = iface->logger;
    savedTracer_ = iface->tracer;
    iface->logger = logger_;
    iface->tracer = tracer_;
}

HostCapture::~HostCapture() {
    // The interface must stop pointing at the recorders before they are deleted.
    if (mh::Interface* iface = mh::GetInterface()) {
        iface->logger = savedLogger_;
        iface->tracer = savedTracer_;
    }
    delete logger_;
    delete tracer_;
}

std::vector<LogLine> HostCapture::logs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return logs_;
}

std::vector<TraceEvent> HostCapture::traces() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return traces_;
}

void HostCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    logs_.clear();
    traces_.clear();
}

}  // namespace rvtest
