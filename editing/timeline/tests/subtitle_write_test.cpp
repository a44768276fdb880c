// SubRip written and read again: the same cues to the millisecond.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "orxt/subtitle_file.h"

namespace orxt {
namespace {

// Round-trips cues through writeSrt and readSubtitles, first in memory and then through saveSrt
// and loadSubtitles in a temporary folder. sampleCues feeds both: the remainders spread gaps over
// 1 to 4001 ms and lengths over 1 to 3001 ms, and as each cue starts after the one before has
// ended, no overlap can cause a warning. The 500 cues end by 3501000 ms at the latest, well short
// of the final one at ten hours. Further tests pin the exact bytes, blank lines in a text, and
// files that loading refuses.
std::vector<SubtitleCue> sampleCues() {
    std::vector<SubtitleCue> cues;
    // Every millisecond digit, hours past 9, Chinese and mixed lines.
    int64_t at = 0;
    for (int i = 0; i < 500; ++i) {
        // For i = 1 this adds 3919 and the length below is 2696, giving a cue from 3921 to 6617.
        at += 1 + (i * 7919) % 4001;
        const int64_t end = at + 1 + (i * 104729) % 3001;
        cues.push_back({at, end, QString::fromUtf8("第%1句 line %1\nsecond 行").arg(i)});
        at = end;
    }
    cues.push_back({36000000 + 1, 36000000 + 999, QStringLiteral("ten hours")});
    return cues;
}

TEST(SrtWriter, RoundTripKeepsEveryMillisecond) {
    for (LineEnd eol : {LineEnd::CrLf, LineEnd::Lf}) {
        const auto cues = sampleCues();
        const QByteArray srt = writeSrt(cues, eol);
        const SubtitleReadResult back = readSubtitles(srt);
        EXPECT_EQ(back.encoding, TextEncoding::Utf8);
        EXPECT_TRUE(back.unreadLines.empty());
        EXPECT_TRUE(back.warnings.empty());
        EXPECT_EQ(back.cues, cues);
        EXPECT_EQ(writeSrt(back.cues, eol), srt);
    }
}

TEST(SrtWriter, WritesNumberedCrLfUtf8) {
    // No line end is passed, so CRLF is the default, and it is also used between the lines of one
    // text.
    const QByteArray srt =
        writeSrt({{1000, 2500, QString::fromUtf8("你好\nHi")}, {3600000, 3600001, "B"}});
    EXPECT_EQ(srt, QByteArray("1\r\n00:00:01,000 --> 00:00:02,500\r\n") +
                       QString::fromUtf8("你好").toUtf8() +
                       "\r\nHi\r\n\r\n2\r\n01:00:00,000 --> 01:00:00,001\r\nB\r\n\r\n");
    EXPECT_EQ(writeSrt({{0, 1, "A"}}, LineEnd::Lf),
              QByteArray("1\n00:00:00,000 --> 00:00:00,001\nA\n\n"));
}

TEST(SrtWriter, BlankLinesInsideTextDoNotSplitTheCue) {
    const QByteArray srt = writeSrt({{0, 1000, "one\n\ntwo"}, {2000, 3000, "three"}});
    const SubtitleReadResult back = readSubtitles(srt);
    ASSERT_EQ(back.cues.size(), 2u);
    // A blank line ends a SubRip cue, so keeping it would leave the second half as stray text; the
    // cue comes back without it.
    EXPECT_EQ(back.cues[0].text, QStringLiteral("one\ntwo"));
    EXPECT_TRUE(back.unreadLines.empty());
}

TEST(SubtitleFileOnDisk, SavedAndLoadedAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("字幕.srt"));
    const auto cues = sampleCues();
    ASSERT_TRUE(saveSrt(cues, path));
    auto back = loadSubtitles(path);
    ASSERT_TRUE(back) << back.message().toStdString();
    EXPECT_EQ(back->cues, cues);
}

TEST(SubtitleFileOnDisk, AVttWithoutItsHeaderIsReadAsWebVtt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.VTT"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("00:01.000 --> 00:02.500\nFish &amp; chips\n");
    file.close();
    // With no WEBVTT line, the file name in capitals and the times without hours are what is left
    // to tell the format.
    auto read = loadSubtitles(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->format, SubtitleFormat::WebVtt);
    EXPECT_EQ(read->cues, (std::vector<SubtitleCue>{{1000, 2500, "Fish & chips"}}));
}

TEST(SubtitleFileOnDisk, MissingOrHugeFilesAreRefusedWithTheirName) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.srt"));
    auto read = loadSubtitles(missing);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.message().contains(missing));

    const QString huge = dir.filePath(QStringLiteral("movie.srt"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_TRUE(file.resize(kMaxSubtitleBytes + 1));  // sparse
    file.close();
    read = loadSubtitles(huge);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.message().contains(QLatin1String("larger than 16 MB")));
}

}  // namespace
}  // namespace orxt
