// The settings store on a huge file (45 MB, 500,000 keys, as another program
// version or a runaway writer may leave it), against one plain write of that
// file (the text written to a new file and synced) measured in the same run:
//
//   start:  opening the store (what the program does before its window)
//   set():  what a caller waits for one change (a volume key)
//   write:  one batch written by the store's writer (re-read, merge, write,
//           sync), which is what each set() cost its caller when every set
//           was written at once
//
// Usage: settings_bench [<folder>] (a temporary folder by default).

#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "intern_pool.h"
#include "settings_store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kKeys = 500000;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string hugeText() {
    std::string text = "[General]\nlanguage=en-US.ini\ntrackdesk.volume=100\n";
    text.reserve(size_t{46} << 20);
    char line[128];
    for (int i = 0; i < kKeys; ++i) {
        std::snprintf(line, sizeof line, "runaway.writer.key.%07d=%s\n", i,
                      "a value that some other program version left here, 66 bytes long");
        text += line;
    }
    return text;
}

// The baseline: the file's text written once to a new file and synced.
double plainWriteMs(const std::string& path, const std::string& text) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    return msSince(start);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir temp;
    const std::string folder = argc > 1 ? argv[1] : temp.path().toStdString();
    const std::string file = folder + "/settings.ini";
    const std::string text = hugeText();
    double baseline = 0;
    for (int i = 0; i < 3; ++i) {
        const double ms = plainWriteMs(file, text);
        baseline = i == 0 ? ms : std::min(baseline, ms);
    }
    std::printf("settings store on %.1f MB (%d keys)\n", text.size() / 1048576.0, kKeys);
    std::printf("  baseline: one plain write of the file      %8.1f ms\n", baseline);

    mh::InternPool pool;
    const auto opening = Clock::now();
    auto store = std::make_unique<mh::SettingsStore>(file, pool);
    const double startMs = msSince(opening);

    std::vector<double> sets;
    for (int i = 0; i < 20; ++i) {
        const std::string volume = std::to_string(100 - i * 5 % 100);
        const auto start = Clock::now();
        store->set("trackdesk.volume", volume.c_str());
        sets.push_back(msSince(start));
    }
    const auto writing = Clock::now();
    const bool saved = store->save();
    const double writeMs = msSince(writing);
    store.reset();

    const auto ratio = [baseline](double ms) { return baseline > 0 ? ms / baseline : 0; };
    std::printf("  start: opening the store                   %8.1f ms  %9.3f x baseline\n",
                startMs, ratio(startMs));
    std::printf("  set(): median of 20                        %8.4f ms  %9.2e x baseline\n",
                median(sets), ratio(median(sets)));
    std::printf("  set(): slowest of 20                       %8.4f ms  %9.2e x baseline\n",
                *std::max_element(sets.begin(), sets.end()),
                ratio(*std::max_element(sets.begin(), sets.end())));
    std::printf("  write of one batch (each set() before)     %8.1f ms  %9.3f x baseline%s\n",
                writeMs, ratio(writeMs), saved ? "" : "  (not saved!)");
    return saved ? 0 : 1;
}
