// The timeline screen at the scale of an hour's project (500 clips from 20
// files at 29.97 fps): the time each frame takes to paint while the view
// scrolls across ten minutes at a zoom where clips show their pictures and
// sound, and while it zooms from the whole hour to single frames and back,
// beside the target (16 ms, a frame at 60 Hz) and beside the paint of the
// same view with no clips (the baseline, measured in the same run).
//
// With a movie path as argument every clip plays that file (under 20 names),
// and the pictures and sound outlines on the way are made before the timing
// starts, as they would be after the first look; without one the clips are
// offline.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "hour_project.h"
#include "project_session.h"
#include "timeline_media.h"
#include "timeline_view.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTargetMs = 16.0;

struct Figures {
    double median = 0, p95 = 0, worst = 0;
};

Figures figuresOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 95 / 100], times.back()};
}

// One paint of the whole widget, as a repaint on screen does it.
double paintMs(trackdesk::TimelineView& view, QImage& target) {
    const auto start = Clock::now();
    view.render(&target);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Scrolls across ten minutes in 40-pixel steps at 1.5 pixels a frame.
std::vector<double> scrolling(trackdesk::TimelineView& view, QImage& target) {
    std::vector<double> times;
    view.setZoom(1.5, 0.0);
    for (double x = 0; x < 18000 * 1.5; x += 40) {
        view.setZoom(1.5, x);
        times.push_back(paintMs(view, target));
    }
    return times;
}

// From the whole hour to the closest zoom and back, about the middle.
std::vector<double> zooming(trackdesk::TimelineView& view, QImage& target) {
    std::vector<double> times;
    view.zoomToFit();
    const double middle = view.trackArea().width() / 2.0;
    for (int pass = 0; pass < 2; ++pass) {
        const double factor = pass == 0 ? 1.25 : 1.0 / 1.25;
        for (int step = 0; step < 36; ++step) {
            view.zoomBy(factor, middle);
            times.push_back(paintMs(view, target));
        }
    }
    return times;
}

void line(const char* what, const Figures& f, double baseline) {
    std::printf(
        "%-30s median %6.2f ms  p95 %6.2f ms  max %6.2f ms   target < %2.0f ms %s   %6.1f× the "
        "empty timeline\n",
        what, f.median, f.p95, f.worst, kTargetMs, f.p95 < kTargetMs ? "ok  " : "MISS",
        f.median / baseline);
}

// Paints every place the timed runs will show until nothing is waited for.
void warmUp(trackdesk::TimelineView& view, QImage& target) {
    for (int round = 0; round < 200; ++round) {
        scrolling(view, target);
        zooming(view, target);
        QElapsedTimer wait;
        wait.start();
        while (view.media().waiting() > 0 && wait.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        scrolling(view, target);
        zooming(view, target);
        if (view.media().waiting() == 0) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString movie = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    std::function<QString(int)> pathOf;
    if (!movie.isEmpty()) {
        // Twenty names of the one movie: twenty files for the caches.
        pathOf = [&](int i) {
            const QString name =
                dir.filePath(QStringLiteral("camera_%1.mp4").arg(i, 2, 10, QLatin1Char('0')));
            if (!QFile::exists(name)) QFile::link(movie, name);
            return name;
        };
    }
    trackdesk::ProjectSession empty;
    trackdesk::TimelineView emptyView(&empty);
    trackdesk::ProjectSession session;
    session.adopt(orxbench::hourProject(pathOf).project(), false);
    trackdesk::TimelineView view(&session);
    for (trackdesk::TimelineView* v : {&emptyView, &view}) {
        v->resize(1600, 300);
        v->show();
    }
    QCoreApplication::processEvents();
    QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::printf("project: %d clips, %lld frames, %s; view %dx%d\n", orxbench::kHourClips,
                static_cast<long long>(session.project().durationFrames()),
                movie.isEmpty() ? "offline clips" : "clips of one movie under 20 names",
                view.width(), view.height());
    if (!movie.isEmpty()) {
        warmUp(view, target);
        std::printf("thumbnails made before timing: %d (%d still waited for)\n",
                    view.media().thumbnailsMade(), view.media().waiting());
    }
    const Figures baseline = figuresOf(scrolling(emptyView, target));
    std::printf("%-30s median %6.2f ms  (baseline)\n", "empty timeline", baseline.median);
    line("paint while scrolling", figuresOf(scrolling(view, target)), baseline.median);
    line("paint while zooming", figuresOf(zooming(view, target)), baseline.median);
    std::fflush(stdout);
    return 0;
}
