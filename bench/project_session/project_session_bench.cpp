// The project session at the scale of an hour's project (500 clips from 20
// files at 29.97 fps with their sound): the open through the session (the
// media are not probed: the files need not exist), edits and their undo as
// the editor runs them (with the session's signals and the autosave's
// scheduling), and the GUI thread's part of an autosave (the copy handed to
// the writer's thread) beside the whole write done on that thread. Each
// beside its target and beside the bare JSON parse of the same file, the
// baseline measured in the same run.
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "hour_project.h"
#include "orxt/otio_file.h"
#include "project_session.h"

namespace {

using Clock = std::chrono::steady_clock;

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double maxMs(int runs, const std::function<void()>& work) {
    double worst = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        worst = std::max(worst,
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return worst;
}

void line(const char* what, double ms, double targetMs, double baselineMs) {
    std::printf("%-40s %8.3f ms   target < %3.0f ms %s   %6.2f× the JSON parse\n", what, ms,
                targetMs, ms < targetMs ? "ok  " : "MISS", ms / baselineMs);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hour.otio"));
    const orxt::Editor built = orxbench::hourProject();
    if (!orxt::saveProject(built.project(), path)) return 1;
    const QByteArray json = orxt::writeOtio(built.project());
    std::printf("project: %d clips from %d files, %lld frames, %lld bytes\n", orxbench::kHourClips,
                orxbench::kHourFiles, static_cast<long long>(built.project().durationFrames()),
                static_cast<long long>(json.size()));
    const double parse = medianMs(15, [&] { QJsonDocument::fromJson(json); });
    std::printf("%-40s %8.3f ms   (baseline)\n", "JSON parse alone", parse);

    trackdesk::ProjectSession session;
    int failures = 0;
    line("open through the session",
         medianMs(15,
                  [&] {
                      if (!session.load(path)) ++failures;
                  }),
         300, parse);

    session.setAutosavePath(dir.filePath(QStringLiteral("autosave.otio")));
    const auto clipAt = [&](size_t index) {
        size_t n = 0;
        for (const auto& item : session.project().track(0).items)
            if (const auto* c = std::get_if<orxt::Clip>(&item))
                if (n++ == index) return c->id;
        return orxt::ClipId{0};
    };
    const orxt::ClipId middle = clipAt(orxbench::kHourClips / 2);
    const int64_t middleStart = session.project().track(0).startOf(orxbench::kHourClips / 2);
    struct Case {
        const char* name;
        std::function<orxt::Status(orxt::Editor&)> edit;
    };
    const std::vector<Case> edits = {
        {"split + undo", [&](orxt::Editor& e) { return e.split(middle, middleStart + 100); }},
        {"trim in + undo", [&](orxt::Editor& e) { return e.trimIn(middle, 3); }},
        {"ripple delete + undo", [&](orxt::Editor& e) { return e.rippleDelete({middle}); }},
        {"lift + undo", [&](orxt::Editor& e) { return e.lift({middle}); }},
    };
    for (const Case& c : edits) {
        const double ms = medianMs(15, [&] {
            if (!session.edit(c.edit) || !session.undo()) ++failures;
            session.editor().endDrag();
        });
        line(c.name, ms, 50, parse);
    }

    // Unsaved edits, so that there is something to autosave.
    if (!session.edit(edits[0].edit)) ++failures;
    const double handOver = maxMs(15, [&] {
        session.writeAutosaveInBackground();
        QCoreApplication::processEvents();
    });
    line("autosave: GUI thread (worst of 15)", handOver, 20, parse);
    const double whole = medianMs(5, [&] {
        if (session.writeAutosaveNow().isEmpty()) ++failures;
    });
    std::printf("%-40s %8.3f ms   (on the writer's thread)\n", "autosave: the whole write", whole);
    if (failures) std::fprintf(stderr, "%d steps failed\n", failures);
    std::fflush(stdout);
    return failures ? 1 : 0;
}
