// SubRip and WebVTT as real files come: the breakages players meet, each
// read as far as it can be, with the lines that could not be read named.
#include <gtest/gtest.h>

#include <QTextCodec>

#include "orxt/subtitle_file.h"

namespace orxt {
namespace {

// Feeds byte strings to readSubtitles and compares the cues, the noted line numbers and the
// detected encoding. BrokenFile rows drive one parameterized test for damaged or unusual layouts,
// and EncodedFile rows drive a second that encodes the same Chinese text with different codecs. A
// time line that cannot be read lands in unreadLines and its cue is dropped, while a warning
// leaves the cue in the result. Two plain tests follow: bytes whose encoding stays a guess, and
// pseudo-random noise that must still give well-formed cues.
struct BrokenFile {
    const char* name;
    QByteArray bytes;
    std::vector<SubtitleCue> cues;
    // Counted from 1. For a bad cue it is the line of its times, so a backwards cue under a
    // leading number 1 gives 2.
    std::vector<int> unreadLines;
    std::vector<int> warningLines;
    int64_t mediaDurationMs = 0;  // 0: not given
};

// GoogleTest prints a parameter through this when a test fails; without it the struct would be
// dumped as raw bytes.
std::ostream& operator<<(std::ostream& os, const BrokenFile& f) { return os << f.name; }

std::vector<int> lineNumbers(const std::vector<SubtitleNote>& notes) {
    std::vector<int> out;
    for (const auto& n : notes) out.push_back(n.line);
    return out;
}

class SubtitleBreakage : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(SubtitleBreakage, ReadsWhatCanBeRead) {
    const BrokenFile& f = GetParam();
    SubtitleReadOptions options;
    // Passed on only when the row gives a length, such as the 60000 of past_the_media, so that
    // zero is not taken for a real length.
    if (f.mediaDurationMs) options.mediaDurationMs = f.mediaDurationMs;
    const SubtitleReadResult r = readSubtitles(f.bytes, options);
    EXPECT_EQ(r.cues, f.cues);
    EXPECT_EQ(lineNumbers(r.unreadLines), f.unreadLines);
    EXPECT_EQ(lineNumbers(r.warnings), f.warningLines);
    for (const auto& n : r.unreadLines) EXPECT_FALSE(n.why.isEmpty());
    // The rows are plain ASCII apart from one UTF-8 byte order mark, so the encoding must not be
    // in doubt.
    EXPECT_FALSE(r.encodingUnsure);
}

const SubtitleCue kA{1000, 2500, "Hello"};
// Lines of a text are joined by a single line feed, whatever line ends the file used.
const SubtitleCue kB{3000, 4000, "Two\nlines"};

INSTANTIATE_TEST_SUITE_P(
    RealWorld, SubtitleBreakage,
    ::testing::Values(
        BrokenFile{"clean",
                   "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03,000 --> "
                   "00:00:04,000\nTwo\nlines\n",
                   {kA, kB},
                   {},
                   {}},
        BrokenFile{"windows_line_ends_and_bom",
                   "\xEF\xBB\xBF"
                   "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\n\r\n2\r\n00:00:03,000 --> "
                   "00:00:04,000\r\nTwo\r\nlines\r\n\r\n",
                   {kA, kB},
                   {},
                   {}},
        BrokenFile{
            "old_mac_line_ends", "1\r00:00:01,000 --> 00:00:02,500\rHello\r\r", {kA}, {}, {}},
        BrokenFile{"broken_numbering",
                   "7\n00:00:01,000 --> 00:00:02,500\nHello\n\n7\n00:00:03,000 --> "
                   "00:00:04,000\nTwo\nlines\n",
                   {kA, kB},
                   {},
                   {}},
        BrokenFile{
            "no_numbers",
            "00:00:01,000 --> 00:00:02,500\nHello\n\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n",
            {kA, kB},
            {},
            {}},
        BrokenFile{
            "missing_blank_line",
            "1\n00:00:01,000 --> 00:00:02,500\nHello\n2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines",
            {kA, kB},
            {},
            {}},
        BrokenFile{
            "missing_blank_line_and_number",
            "00:00:01,000 --> 00:00:02,500\nHello\n00:00:03,000 --> 00:00:04,000\nTwo\nlines",
            {kA, kB},
            {},
            {}},
        BrokenFile{
            "overlapping_cues_kept",
            "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:02,000 --> 00:00:04,000\nOver\n",
            {kA, {2000, 4000, "Over"}},
            {},
            {6}},
        BrokenFile{"negative_duration",
                   "1\n00:00:05,000 --> 00:00:04,000\nBackwards\n\n2\n00:00:01,000 --> "
                   "00:00:02,500\nHello\n",
                   {kA},
                   {2},
                   {}},
        BrokenFile{
            "zero_duration",
            "1\n00:00:01,000 --> 00:00:01,000\nFlash\n\n2\n00:00:01,000 --> 00:00:02,500\nHello\n",
            {kA},
            {2},
            {}},
        BrokenFile{"unreadable_time",
                   "1\n00:00:xx,000 --> 00:00:02,500\nLost\n\n2\n00:00:61,000 --> "
                   "00:01:02,000\nLost\n\n3\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n",
                   {kB},
                   {2, 6},
                   {}},
        BrokenFile{"stray_text",
                   "Made by someone\n\n1\n00:00:01,000 --> 00:00:02,500\nHello\n\n\n-- end --\n",
                   {kA},
                   {1, 8},
                   {}},
        BrokenFile{
            "past_the_media",
            "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n01:00:00,000 --> 01:00:01,000\nLate\n",
            {kA, {3600000, 3601000, "Late"}},
            {},
            {6},
            60000},
        BrokenFile{"mixed_line_ends",
                   "1\r\n00:00:01,000 --> 00:00:02,500\nHello\r\r\n2\r00:00:03,000 --> "
                   "00:00:04,000\r\nTwo\nlines\r\n",
                   {kA, kB},
                   {},
                   {}},
        BrokenFile{"ends_past_the_media_but_starts_inside",
                   "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:59,000 --> "
                   "00:01:05,000\nStraddles\n",
                   {kA, {59000, 65000, "Straddles"}},
                   {},
                   {},
                   60000},
        BrokenFile{"missing_end_time",
                   "1\n00:00:05,000 -->\nCut off\n\n2\n00:00:01,000 --> 00:00:02,500\nHello\n",
                   {kA},
                   {2},
                   {}},
        BrokenFile{"dot_separator_short_fraction_and_position",
                   "1\n0:00:01.0 --> 0:00:02.5  X1:10 X2:20 Y1:1 Y2:2\nHello\n",
                   {kA},
                   {},
                   {}},
        BrokenFile{"spaces_around_lines",
                   "  1  \n 00:00:01,000  -->  00:00:02,500 \n Hello \n \n",
                   {kA},
                   {},
                   {}},
        BrokenFile{"empty_file", "", {}, {}, {}},
        BrokenFile{
            "cue_without_text", "1\n00:00:01,000 --> 00:00:02,500\n\n", {{1000, 2500, ""}}, {}, {}},
        BrokenFile{"huge_hours", "1\n99999999999999:00:00,000 --> 1:00:00,000\nX\n", {}, {2}, {}},
        BrokenFile{"webvtt",
                   "WEBVTT - a title\nKind: captions\n\nNOTE a comment\nspanning "
                   "lines\n\nSTYLE\n::cue { color: red }\n\n"
                   "intro\n00:01.000 --> 00:02.500 align:start position:10%\nHello\n\n"
                   "00:00:03.000 --> 00:00:04.000\nTwo\nlines\n\n00:05.000 --> 00:06.000\nFish "
                   "&amp; chips &lt;3\n",
                   {kA, kB, {5000, 6000, "Fish & chips <3"}},
                   {},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A Chinese file as the editors that make them save it.
struct EncodedFile {
    const char* name;
    const char* codec;  // QTextCodec's name
    // Put in front by hand; empty when the file has to be recognised from its bytes alone.
    QByteArray bom;
    // The gbk row expects Gb18030, since GB18030 extends GBK and the reader reports one name for
    // both.
    TextEncoding expected;
};
std::ostream& operator<<(std::ostream& os, const EncodedFile& f) { return os << f.name; }

class ChineseFile : public ::testing::TestWithParam<EncodedFile> {};

TEST_P(ChineseFile, IsDetectedAndReadSure) {
    const EncodedFile& f = GetParam();
    const QString chinese = QString::fromUtf8("你好，世界！\n字幕测试：中文与 Latin 混排");
    const QString file =
        QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,500\r\n") + chinese + QStringLiteral("\r\n");
    QTextCodec* codec = QTextCodec::codecForName(f.codec);
    ASSERT_NE(codec, nullptr);
    // Without this flag Qt's UTF-16 codecs write a byte order mark of their own, and the file
    // would start with two.
    QTextCodec::ConverterState noBom(QTextCodec::IgnoreHeader);
    const QByteArray bytes = f.bom + codec->fromUnicode(file.constData(), file.size(), &noBom);
    const SubtitleReadResult r = readSubtitles(bytes);
    EXPECT_EQ(r.encoding, f.expected);
    EXPECT_FALSE(r.encodingUnsure);
    EXPECT_TRUE(r.unreadLines.empty());
    ASSERT_EQ(r.cues.size(), 1u);
    EXPECT_EQ(r.cues[0], (SubtitleCue{1000, 2500, chinese}));
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, ChineseFile,
    ::testing::Values(EncodedFile{"gb18030", "GB18030", {}, TextEncoding::Gb18030},
                      EncodedFile{"gbk", "GBK", {}, TextEncoding::Gb18030},
                      // Valid UTF-8 wins over GB18030, which would read it too.
                      EncodedFile{"utf8", "UTF-8", {}, TextEncoding::Utf8},
                      EncodedFile{"utf8_bom", "UTF-8", "\xEF\xBB\xBF", TextEncoding::Utf8},
                      EncodedFile{"utf16le_bom", "UTF-16LE", "\xFF\xFE", TextEncoding::Utf16LE},
                      EncodedFile{"utf16be_bom", "UTF-16BE", "\xFE\xFF", TextEncoding::Utf16BE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubtitleEncoding, Latin1IsUnsureAndOffersCandidates) {
    // "Café à la crème" in Latin-1: not UTF-8, and GB18030 makes no sense of it.
    const QByteArray bytes = "1\n00:00:01,000 --> 00:00:02,500\nCaf\xE9 \xE0 la cr\xE8me\n";
    const SubtitleReadResult r = readSubtitles(bytes);
    // The reader still settles on GB18030 for these bytes, and the flag below marks that as a
    // guess.
    EXPECT_EQ(r.encoding, TextEncoding::Gb18030);
    EXPECT_TRUE(r.encodingUnsure);
    EXPECT_GE(r.encodingCandidates.size(), 2u);
    ASSERT_EQ(r.cues.size(), 1u);  // the times are read all the same

    SubtitleReadOptions chosen;
    chosen.encoding = TextEncoding::Utf8;
    // A chosen encoding is used as given, even though these bytes are not valid UTF-8.
    EXPECT_EQ(readSubtitles(bytes, chosen).encoding, TextEncoding::Utf8);
}

// Reads the noise again after each added byte, 2000 times, so the input is cut off at many
// different places.
TEST(SubtitleEncoding, NoiseNeverCrashes) {
    QByteArray noise;
    // A fixed seed repeats the same bytes on each run, so a failure can be found again. The
    // unsigned arithmetic wraps by definition.
    uint32_t x = 12345;
    for (int n = 0; n < 2000; ++n) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after a short
        // period.
        noise.append(static_cast<char>(x >> 24));
        // Adds a time line lacking its last digit, so the noise that follows may complete or spoil
        // it and the reading of times is exercised too.
        if (n % 97 == 0) noise.append("\n00:00:01,000 --> 00:00:0");
        const SubtitleReadResult r = readSubtitles(noise);
        for (const auto& cue : r.cues) EXPECT_LT(cue.startMs, cue.endMs);
    }
}

}  // namespace
}  // namespace orxt
