// The edit model at the scale of an hour's project: 500 clips from 20 files
// at 29.97 fps with their sound. Prints the open of the saved project and
// each edit with its undo, beside its target and beside the bare JSON parse
// of the same file (the baseline, measured in the same run).
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "hour_project.h"
#include "orxt/editor.h"
#include "orxt/otio_file.h"

namespace {

using namespace orxt;
using Clock = std::chrono::steady_clock;

constexpr Rate kRate = orxbench::kHourRate;
constexpr int kClips = orxbench::kHourClips;
constexpr int kFiles = orxbench::kHourFiles;

// The median of `runs` timings of `work`, in milliseconds.
double medianMs(int runs, const std::function<void()>& work) {
    // Needs at least one run, since the middle element is read without a check. With the 15 runs
    // used below, index 7 is the eighth smallest time, so a few slow outliers do not move it.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A time equal to the target counts as a miss. The verdict is only printed: it does not change the
// exit code.
void line(const char* what, double ms, double targetMs, double baselineMs) {
    std::printf("%-34s %8.3f ms   target < %3.0f ms %s   %6.2f× the JSON parse\n", what, ms,
                targetMs, ms < targetMs ? "ok  " : "MISS", ms / baselineMs);
}

}  // namespace

int main() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hour.otio"));
    Editor built = orxbench::hourProject();
    if (!saveProject(built.project(), path)) return 1;
    const QByteArray json = writeOtio(built.project());
    std::printf(
        "project: %d clips from %d files, %lld frames (%.1f min), %lld bytes\n", kClips, kFiles,
        static_cast<long long>(built.project().durationFrames()),
        static_cast<double>(toMilliseconds(built.project().durationFrames(), kRate)) / 60000.0,
        static_cast<long long>(json.size()));

    // Parses bytes already in memory, so the baseline holds no disk time, while "open" goes
    // through the file.
    const double parse = medianMs(15, [&] { QJsonDocument::fromJson(json); });
    std::printf("%-34s %8.3f ms   (baseline)\n", "JSON parse alone", parse);
    Project opened;
    // Each run replaces `opened`; the project of the last run is the one saved and edited below.
    const double open = medianMs(15, [&] { opened = loadProject(path).value(); });
    line("open", open, 300, parse);
    line("save", medianMs(15, [&] { saveProject(opened, path); }), 300, parse);

    Editor editor(opened);
    // Collects the ids afresh on every call, passing over items of track 0 that are not clips.
    const auto clips = [&] {
        std::vector<ClipId> ids;
        for (const auto& item : editor.project().track(0).items)
            if (auto* c = std::get_if<Clip>(&item)) ids.push_back(c->id);
        return ids;
    };
    // Ids and positions are read once and reused by every case, which relies on each edit being
    // undone before the next one runs.
    const ClipId middle = clips()[kClips / 2];
    const ClipId last = clips().back();
    // This index counts items while the one for `middle` counts clips. Both mean clip 250 only as
    // long as no other item precedes it on the track.
    const int64_t middleStart = editor.project().track(0).startOf(kClips / 2);
    const int64_t end = editor.project().track(0).end();
    struct Case {
        const char* name;
        std::function<Status()> edit;
    };
    // The lambdas hold references to `editor` and the values above, so they work on its current
    // state. Lookups inside them, such as clips() for the reorder, count towards the measured
    // time.
    const std::vector<Case> edits = {
        {"split + undo", [&] { return editor.split(middle, middleStart + 100); }},
        {"trim in + undo", [&] { return editor.trimIn(middle, 3); }},
        {"trim out + undo", [&] { return editor.trimOut(middle, -3); }},
        {"lift + undo", [&] { return editor.lift({middle}); }},
        {"ripple delete + undo", [&] { return editor.rippleDelete({middle}); }},
        {"move + undo", [&] { return editor.move(middle, 0, end + 10); }},
        {"reorder + undo", [&] { return editor.reorder(last, clips()[1]); }},
        {"add a clip + undo",
         [&] {
             MediaInfo m;
             m.path = QStringLiteral("/media/extra.mp4");
             m.hasVideo = m.hasAudio = true;
             m.width = 1920, m.height = 1080, m.frameRate = kRate, m.sampleRate = 48000;
             m.duration = {300, kRate};
             return editor.addClips({m});
         }},
        {"frame rate change + undo",
         [&] {
             ProjectFormat f = editor.project().format;
             // Moving from 30000/1001 to 25 fps makes this a real change of rate.
             f.frameRate = {25, 1};
             return editor.setFormat(f);
         }},
    };
    int failures = 0;
    for (const auto& c : edits) {
        const double ms = medianMs(15, [&] {
            const Status status = c.edit();
            // The undo is tried only after an edit that succeeded. Failures are counted per run,
            // up to 15 for one case, and only the first is described.
            if (!status || !editor.undo()) {
                if (!failures++)
                    std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(status.message()));
            }
            editor.endDrag();
        });
        line(c.name, ms, 50, parse);
    }
    if (failures) std::fprintf(stderr, "%d edits failed\n", failures);
    std::fflush(stdout);
    // Failed edits or undos alone decide this result, not missed targets.
    return failures ? 1 : 0;
}
