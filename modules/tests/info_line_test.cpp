// The information line: size, length and rate, then the video's and the
// sound's coding as a person reads them; sound alone in its own words.

#include "info_line.h"

#include <gtest/gtest.h>

namespace {

// Feeds the facts of one movie at a time to infoLine and compares the whole line with the expected
// text, so order, separators and rounding all count. Each row holds the facts and their text, and
// the test copies the facts into a MovieFacts. The sample rate and channel count stand both beside
// the coding and inside it, and the rows keep the two equal.
struct Case {
    orxa::MovieInfo info;
    int sampleRate;
    int channels;
    orxa::MovieCoding coding;
    const char* text;
};

class InfoLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(InfoLineTest, NamesTheCodingOfBothStreams) {
    const Case& c = GetParam();
    trackdesk::MovieFacts facts;
    facts.info = c.info;
    facts.sampleRate = c.sampleRate;
    facts.channels = c.channels;
    facts.coding = c.coding;
    EXPECT_EQ(trackdesk::infoLine(facts).toStdString(), c.text);
}

// Width, height, length in milliseconds and frames per second; 4321 ms must read as 4.32 s.
const orxa::MovieInfo kHd{1920, 1080, 4321, 29.97};

// The switch to a clock goes by the rounded length: 59999 ms would be 60.00 s with two decimals,
// so 1:00 is expected. 3723000 ms is 3600 + 120 + 3 seconds, hence 1:02:03.
INSTANTIATE_TEST_SUITE_P(
    Movies, InfoLineTest,
    ::testing::Values(
        Case{kHd,
             48000,
             2,
             {"h264", "yuv420p", "aac", 48000, 2},
             "1920 × 1080 · 4.32 s · 29.97 fps · h264 yuv420p · aac 48 kHz stereo"},
        Case{kHd,
             44100,
             6,
             {"hevc", "yuv420p10le", "ac3", 44100, 6},
             "1920 × 1080 · 4.32 s · 29.97 fps · hevc yuv420p10le · ac3 44.1 kHz 6 channels"},
        Case{kHd,
             48000,
             1,
             {"vp9", "", "opus", 48000, 1},
             "1920 × 1080 · 4.32 s · 29.97 fps · vp9 · opus 48 kHz mono"},
        Case{kHd,
             0,
             0,
             {"mpeg4", "yuv420p", "", 0, 0},
             "1920 × 1080 · 4.32 s · 29.97 fps · mpeg4 yuv420p · no sound"},
        Case{{0, 0, 5040, 0.0},
             44100,
             2,
             {"", "", "mp3", 44100, 2},
             "audio only · 44.1 kHz · stereo · 5.04 s"},
        // From a minute on the length reads as a clock.
        Case{{640, 360, 1800000, 25.0},
             0,
             0,
             {"h264", "yuv420p", "", 0, 0},
             "640 × 360 · 30:00 · 25.00 fps · h264 yuv420p · no sound"},
        Case{{0, 0, 3723000, 0.0},
             48000,
             2,
             {"", "", "flac", 48000, 2},
             "audio only · 48 kHz · stereo · 1:02:03"},
        Case{{0, 0, 59999, 0.0},
             48000,
             1,
             {"", "", "mp3", 48000, 1},
             "audio only · 48 kHz · mono · 1:00"}));

}  // namespace
