/*
 * Turns the ORX_WAVEOUT_* variables for speed, latency and record path into a settings struct. It
 * reads them through the lookup it is given, and neither applies nor prints anything: complaints
 * are collected as text for the caller. An empty variable counts as one that is not set.
 */
#include "virtual_settings.h"

#include <cmath>
#include <cstdlib>

namespace winport {
namespace virtual_wave {

namespace {

// Longest latency taken: a day, far beyond any sound card, and far from
// overflowing the clock arithmetic.
constexpr double kMaxLatencyMs = 24.0 * 3600 * 1000;

// A finite number >= 0 and at most `max`; false for anything else.
bool parseAmount(const char* text, double max, double& value) {
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    // Only blanks may follow the number: "2 " passes, "2x" does not.
    if (end == text || end == nullptr || *end != '\0') return false;
    // strtod also accepts "nan" and "inf", hence the finite test. On failure `value` stays
    // untouched, which is how the caller's default survives.
    if (!std::isfinite(parsed) || parsed < 0 || parsed > max) return false;
    value = parsed;
    return true;
}

}  // namespace

EnvironmentSettings readSettings(const std::function<const char*(const char*)>& lookup) {
    EnvironmentSettings settings;
    auto problem = [&](const char* name, const char* value, const char* wanted,
                       const char* fallback) {
        settings.problems.push_back(std::string(name) + "=\"" + value + "\" is not " + wanted +
                                    "; using " + fallback);
    };
    if (const char* speed = lookup("ORX_WAVEOUT_SPEED"); speed != nullptr && *speed != '\0') {
        if (!parseAmount(speed, 1e6, settings.speed))
            problem("ORX_WAVEOUT_SPEED", speed, "a speed >= 0 (1 = real time)", "0 (no pacing)");
    }
    if (const char* latency = lookup("ORX_WAVEOUT_LATENCY_MS");
        latency != nullptr && *latency != '\0') {
        double ms = 0;
        // Fractions are accepted and rounded to whole milliseconds, halves upwards: "2.5" gives 3.
        if (parseAmount(latency, kMaxLatencyMs, ms))
            settings.latency = std::chrono::milliseconds(std::llround(ms));
        else
            problem("ORX_WAVEOUT_LATENCY_MS", latency, "a number of milliseconds >= 0", "0");
    }
    if (const char* record = lookup("ORX_WAVEOUT_RECORD")) settings.recordPath = record;
    return settings;
}

}  // namespace virtual_wave
}  // namespace winport
