// How fast the compositor makes a project's pictures and sound, as the
// preview asks for them (each frame in order, picture then sound), and what
// that costs: frames a second, and the processor time a second of playing at
// the project's rate would take (cores at 1×).
//
//   compose_preview_bench PROJECT.otio [FRAMES]
#include <sys/resource.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>

#include "orxt/otio_file.h"
#include "render/renderer.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: compose_preview_bench PROJECT.otio [FRAMES]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);  // text clips need fonts
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto project = orxt::loadProject(path);
    if (!project) {
        std::fprintf(stderr, "%s\n", project.message().toLocal8Bit().constData());
        return 1;
    }
    orxr::Renderer renderer;
    orxr::Status s = renderer.open(project.value(), QFileInfo(path).absolutePath().toStdString());
    if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.message.c_str());
        return 1;
    }
    int64_t frames = renderer.frameCount();
    if (argc > 2) frames = std::min<int64_t>(frames, std::atoll(argv[2]));
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    for (int64_t n = 0; n < frames; ++n) {
        const AVFrame* picture = nullptr;
        const AVFrame* sound = nullptr;
        s = renderer.picture(n, &picture);
        if (s.ok()) s = renderer.sound(n, &sound);
        if (!s.ok()) {
            std::fprintf(stderr, "frame %lld: %s\n", static_cast<long long>(n), s.message.c_str());
            return 1;
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    const orxt::Rate rate = renderer.format().frameRate;
    const double fps = frames / wall;
    const double coresAt1x = cpu / frames * rate.num / rate.den;
    std::printf("frames %lld fps %.1f cores_at_1x %.2f\n", static_cast<long long>(frames), fps,
                coresAt1x);
    return 0;
}
