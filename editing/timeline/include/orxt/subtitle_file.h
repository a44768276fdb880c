#pragma once
// Subtitle files: SubRip (.srt) and WebVTT (.vtt) read into cues, and cues
// written as SubRip. Times are whole milliseconds, the unit both formats
// count in, so a file written and read again gives the same cues exactly.
//
// Reading never fails: a broken file gives the cues that could be read and,
// for each line that could not, its number and why. The text's encoding is
// detected (a BOM, valid UTF-8, else GB18030); when the guess may be wrong
// the result says so and lists the encodings to offer the user, who can
// read the file again with the one chosen.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "orxt/status.h"

namespace orxt {

struct SubtitleCue {
    int64_t startMs = 0;
    int64_t endMs = 0;
    QString text;  // lines separated by '\n'

    friend bool operator==(const SubtitleCue& a, const SubtitleCue& b) {
        return a.startMs == b.startMs && a.endMs == b.endMs && a.text == b.text;
    }
};

enum class SubtitleFormat { Auto, SubRip, WebVtt };
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Gb18030 };

// A line of the file (counted from 1) and what is wrong with it.
struct SubtitleNote {
    int line = 0;
    QString why;
};

struct SubtitleReadOptions {
    SubtitleFormat format = SubtitleFormat::Auto;
    // Read as this encoding instead of detecting one (after the user chose).
    std::optional<TextEncoding> encoding;
    // The length of the media the cues go with: cues starting after it are
    // kept and noted.
    std::optional<int64_t> mediaDurationMs;
};

struct SubtitleReadResult {
    SubtitleFormat format = SubtitleFormat::SubRip;
    TextEncoding encoding = TextEncoding::Utf8;
    // The encoding is a guess the user should confirm: the text read holds
    // undecodable bytes or characters no subtitle would hold.
    bool encodingUnsure = false;
    // The encodings worth offering when unsure, the one used first.
    std::vector<TextEncoding> encodingCandidates;
    std::vector<SubtitleCue> cues;  // in the file's order
    // Lines that could not be read (their cue, if any, is left out).
    std::vector<SubtitleNote> unreadLines;
    // Cues kept that look wrong: overlapping the one before, past the media.
    std::vector<SubtitleNote> warnings;
};

SubtitleReadResult readSubtitles(const QByteArray& bytes, const SubtitleReadOptions& options = {});

// Bytes decoded as text: the encoding used and whether it is a guess.
struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    bool unsure = false;
    std::vector<TextEncoding> candidates;
};
DecodedText decodeSubtitleText(const QByteArray& bytes,
                               std::optional<TextEncoding> forced = std::nullopt);

enum class LineEnd { CrLf, Lf };

// The cues as SubRip: UTF-8 without a BOM, numbered from 1, lines ended by
// CRLF (what most players and Windows tools expect) unless asked for LF.
// Empty lines inside a cue's text, which would end the cue, are left out.
QByteArray writeSrt(const std::vector<SubtitleCue>& cues, LineEnd lineEnd = LineEnd::CrLf);

// The largest subtitle file read: a film's SubRip is about 100 KB; a file
// larger is a movie or an archive chosen by mistake.
constexpr qint64 kMaxSubtitleBytes = 16 * 1024 * 1024;

// Reads the file (a ".vtt" as WebVTT, anything else as its text says). Fails
// only when the file cannot be read at all: missing, unreadable, too large.
Result<SubtitleReadResult> loadSubtitles(const QString& path, SubtitleReadOptions options = {});
// Writes the cues as SubRip, whole or not at all (as projects are saved).
Status saveSrt(const std::vector<SubtitleCue>& cues, const QString& path,
               LineEnd lineEnd = LineEnd::CrLf);

// "HH:MM:SS,mmm" for SubRip.
QString srtTimestamp(int64_t ms);

}  // namespace orxt
