// Idle playback (nothing written) on ALSA's null PCM: the process's user +
// system time over the run, as a share of one core. Limit: under 1 %.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "pcmsink/audio_player.h"

namespace {
// RUSAGE_SELF sums over the process's threads, so work the player does on threads of its own
// counts too. 1 s and 250000 us become 1.25.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return secs(usage.ru_utime) + secs(usage.ru_stime);
}
}  // namespace

int main(int argc, char** argv) {
    setenv("ORX_WAVEOUT_DEVICE", "null", 1);
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    orxa::AudioPlayer player;
    if (!player.play(2, 44100, 2)) {
        fprintf(stderr, "idle_cpu_bench: cannot open the null device\n");
        return 1;
    }
    // Read after play() and again before stop(), so that opening and closing the device stay out
    // of the figure.
    const double cpu_before = cpu_seconds();
    const auto begin = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The sleep may overrun, so the share is taken of the measured time, not the requested one.
    // 0.05 s of CPU over 10 s gives 0.5 % and a PASS.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double cpu = cpu_seconds() - cpu_before;
    player.stop();

    const double percent = 100.0 * cpu / wall;
    printf(
        "idle playback on null, 44100 Hz stereo 16-bit, %.1f s: cpu %.3f s = %.3f %% of one core"
        " (limit 1 %%): %s\n",
        wall, cpu, percent, percent < 1.0 ? "PASS" : "FAIL");
    return percent < 1.0 ? 0 : 1;
}
