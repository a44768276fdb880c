// How positions and lengths are written in each time mode.

#include "time_format.h"

#include <gtest/gtest.h>

namespace {

using trackdesk::TimeFormat;
using trackdesk::TimeMode;

struct Case {
    double fps;
    bool hours;
    int ms;
    TimeMode mode;
    const char* text;
    double originMs = 0.0;
    bool length = false;  // written as a movie's length, not as a position
};

class TimeFormatTest : public ::testing::TestWithParam<Case> {};

TEST_P(TimeFormatTest, WritesThePositionOrTheLength) {
    const Case& c = GetParam();
    const TimeFormat format{trackdesk::FrameGrid{c.fps, c.originMs}, c.hours};
    const QString written = c.length ? format.lengthText(c.ms, c.mode) : format.text(c.ms, c.mode);
    EXPECT_EQ(written.toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TimeFormatTest,
    ::testing::Values(
        // Timecode: frames within the second at the nominal rate.
        Case{25.0, false, 0, TimeMode::Timecode, "00:00:00:00"},
        Case{25.0, false, 1039, TimeMode::Timecode, "00:00:01:00"},
        Case{25.0, false, 1040, TimeMode::Timecode, "00:00:01:01"},
        Case{30.0, false, 999, TimeMode::Timecode, "00:00:00:29"},
        Case{30.0, true, 4000000, TimeMode::Timecode, "01:06:40:00"},
        // 29.97 counts 30 frames a second (non-drop-frame): frame 30 is 00:00:01:00.
        Case{30000.0 / 1001, false, 1001, TimeMode::Timecode, "00:00:01:00"},
        // Frame numbers from 0.
        Case{25.0, false, 0, TimeMode::Frames, "0"},
        Case{25.0, false, 9999, TimeMode::Frames, "249"},
        Case{30000.0 / 1001, false, 1001, TimeMode::Frames, "30"},
        // A picture that starts 5.333 ms into the movie: its frames count from there.
        Case{30000.0 / 1001, false, 38, TimeMode::Frames, "0", 16.0 / 3},
        Case{30000.0 / 1001, false, 39, TimeMode::Frames, "1", 16.0 / 3},
        Case{30000.0 / 1001, false, 1006, TimeMode::Timecode, "00:00:00:29", 16.0 / 3},
        Case{30000.0 / 1001, false, 1007, TimeMode::Timecode, "00:00:01:00", 16.0 / 3},
        // Seconds: minutes go past 59 only when hours are off.
        Case{25.0, false, 4321, TimeMode::Seconds, "00:04.321"},
        Case{25.0, true, 4000000, TimeMode::Seconds, "1:06:40.000"},
        Case{25.0, true, 4321, TimeMode::Seconds, "0:00:04.321"},
        Case{25.0, false, -5, TimeMode::Seconds, "00:00.000"}));

// Sound alone counts samples (here at 44.1 kHz).
TEST(TimeFormatTest, SamplesCountFromTheStartAtTheSampleRate) {
    TimeFormat format;
    format.sampleRate = 44100;
    EXPECT_EQ(format.text(1000, TimeMode::Samples).toStdString(), "44100");
    EXPECT_EQ(format.lengthText(4049, TimeMode::Samples).toStdString(), "178560");
}

// A length in frames is the count of frames after the first picture's start;
// the length in whole ms is rounded down, so the count is rounded.
INSTANTIATE_TEST_SUITE_P(
    Lengths, TimeFormatTest,
    ::testing::Values(Case{25.0, false, 10000, TimeMode::Timecode, "00:00:10:00", 0.0, true},
                      Case{25.0, false, 10000, TimeMode::Frames, "250", 0.0, true},
                      Case{30.0, true, 4000000, TimeMode::Timecode, "01:06:40:00", 0.0, true},
                      // 150 frames after 16/3 ms: 5010.33 ms, written as 5010.
                      Case{30000.0 / 1001, false, 5010, TimeMode::Timecode, "00:00:05:00", 16.0 / 3,
                           true},
                      // 75 frames after 40 ms, and 16 ms of sound beyond them.
                      Case{25.0, false, 3056, TimeMode::Frames, "75", 40.0, true},
                      Case{25.0, false, 3021, TimeMode::Seconds, "00:03.021", 21.0, true},
                      Case{25.0, false, 10, TimeMode::Frames, "0", 21.0, true}));

TEST(TimeModeTest, AClickCyclesThroughTheThreeModes) {
    TimeMode m = TimeMode::Timecode;
    m = trackdesk::nextTimeMode(m);
    EXPECT_EQ(m, TimeMode::Frames);
    m = trackdesk::nextTimeMode(m);
    EXPECT_EQ(m, TimeMode::Seconds);
    EXPECT_EQ(trackdesk::nextTimeMode(m), TimeMode::Timecode);
}

// Sound alone has no frames: seconds and samples, and the frame modes stand
// in for seconds there, as samples stand in for timecode with pictures.
TEST(TimeModeTest, SoundAloneCyclesThroughSecondsAndSamples) {
    EXPECT_EQ(trackdesk::nextTimeMode(TimeMode::Seconds, true), TimeMode::Samples);
    EXPECT_EQ(trackdesk::nextTimeMode(TimeMode::Samples, true), TimeMode::Seconds);
    EXPECT_EQ(trackdesk::offeredTimeMode(TimeMode::Frames, true), TimeMode::Seconds);
    EXPECT_EQ(trackdesk::offeredTimeMode(TimeMode::Timecode, true), TimeMode::Seconds);
    EXPECT_EQ(trackdesk::offeredTimeMode(TimeMode::Samples, false), TimeMode::Timecode);
    EXPECT_EQ(trackdesk::offeredTimeMode(TimeMode::Frames, false), TimeMode::Frames);
}

struct ClockCase {
    int ms;
    bool tenths;
    const char* text;
};

class ClockTextTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTextTest, WritesMinutesAndSecondsAndHoursPastAnHour) {
    EXPECT_EQ(trackdesk::clockText(GetParam().ms, GetParam().tenths).toStdString(),
              GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Times, ClockTextTest,
    ::testing::Values(ClockCase{0, false, "0:00"}, ClockCase{1800000, false, "30:00"},
                      ClockCase{59600, false, "1:00"}, ClockCase{3723000, false, "1:02:03"},
                      ClockCase{500, true, "0:00.5"}, ClockCase{9449, true, "0:09.4"},
                      ClockCase{59960, true, "1:00.0"}));

}  // namespace
