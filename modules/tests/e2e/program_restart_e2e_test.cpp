// The Project monitor's sound when a playback starts again at once: played
// again straight after a pause, and sent elsewhere by a seek while playing.
// A pause empties the sound device; the restarted sound must fill it at once,
// with no quiet of the sink's own between its first piece and the next (the
// quiet between the pause and the new sound is the only one). The
// project is one clip of a movie with a tone throughout (440 Hz), played on
// the virtual device (paced in real time, 250 ms buffer).

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app_session.h"
#include "device_record.h"
#include "movie_project.h"
#include "orxt/otio_file.h"
#include "orxt/project.h"

namespace {

constexpr int kDeadlineMs = 60000;
constexpr int kRate = 48000;
constexpr int kSilence = 64;
constexpr int64_t kGapSamples = kRate * 5 / 1000;

using State = QMap<QString, QString>;

// The quiet stretches longer than kGapSamples inside the sound that was
// heard (from its first loud sample to its last), in samples.
std::vector<int64_t> gapsWithin(const std::vector<int16_t>& s) {
    size_t first = 0, last = s.size();
    while (first < s.size() && std::abs(int(s[first])) <= kSilence) ++first;
    while (last > first && std::abs(int(s[last - 1])) <= kSilence) --last;
    std::vector<int64_t> gaps;
    int64_t quiet = 0;
    for (size_t i = first; i < last; ++i) {
        if (std::abs(int(s[i])) <= kSilence) {
            ++quiet;
            continue;
        }
        if (quiet > kGapSamples) gaps.push_back(quiet);
        quiet = 0;
    }
    return gaps;
}

struct Restart {
    const char* name;
    const char* command;  // sent while playing past frame 40, ";" between commands
    // The quiet stretches it may make on purpose: a pause drops what the
    // device holds, unless the play that follows comes before the sound's
    // thread has served the pause.
    size_t gaps;
};

void PrintTo(const Restart& r, std::ostream* os) { *os << r.name; }

class ProgramRestartE2eTest : public ::testing::TestWithParam<Restart> {};

TEST_P(ProgramRestartE2eTest, SoundGoesOnWithoutAGap) {
    const QString movie = mediaFile(QStringLiteral("sample.mp4"));
    ASSERT_TRUE(QFile::exists(movie));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString otio = dir.filePath(QStringLiteral("tone.otio"));
    const QString record = dir.filePath(QStringLiteral("device.raw"));
    ASSERT_TRUE(orxt::saveProject(movieProject(movie, 120, {30, 1}, 640, 360), otio).ok());

    AppSession app(AppSession::onRealTimeDevice(record));
    ASSERT_TRUE(app.started());
    ASSERT_EQ(app.command(QStringLiteral("trackdesk.program.open ") + otio),
              QStringList{QStringLiteral("ok")});
    ASSERT_TRUE(app.waitForState(
        QStringLiteral("trackdesk.program.state"),
        [](const State& s) { return s.value("projectShown") == "1"; }, kDeadlineMs));
    const auto positionAbove = [&](int frame) {
        return app.waitForState(
            QStringLiteral("trackdesk.program.state"),
            [frame](const State& s) { return s.value("position").toLongLong() > frame; },
            kDeadlineMs);
    };
    app.command(QStringLiteral("trackdesk.program.play"));
    ASSERT_TRUE(positionAbove(40));
    for (const QString& line : QString::fromLatin1(GetParam().command).split(';'))
        app.command(line);
    ASSERT_TRUE(positionAbove(95));
    app.command(QStringLiteral("trackdesk.program.pause"));
    ASSERT_EQ(app.quit(), 0);

    DeviceRecord heard;
    ASSERT_TRUE(heard.load(record));
    ASSERT_FALSE(heard.samples().empty());
    const std::vector<int64_t> gaps = gapsWithin(heard.samples());
    std::printf("%s: %zu quiet stretches over 5 ms inside the sound (at most %zu on purpose):",
                GetParam().name, gaps.size(), GetParam().gaps);
    for (int64_t g : gaps) std::printf(" %.1f ms", g * 1000.0 / kRate);
    std::printf("\n");
    EXPECT_LE(gaps.size(), GetParam().gaps);
}

INSTANTIATE_TEST_SUITE_P(
    Restarts, ProgramRestartE2eTest,
    ::testing::Values(
        Restart{"PlayAfterPause", "trackdesk.program.pause;trackdesk.program.play", 1},
        Restart{"SeekWhilePlaying", "trackdesk.program.seek 20;trackdesk.program.play", 1}),
    [](const ::testing::TestParamInfo<Restart>& info) { return info.param.name; });

}  // namespace
