#pragma once
// What the export dialog shows while orxrender runs: the frames done out of
// the total from its "progress DONE TOTAL" lines, the speed in seconds of
// movie written per second, and the time left at that speed.

#include <QString>
#include <cstdint>
#include <optional>

namespace trackdesk {

struct ProgressLine {
    int64_t done = 0;
    int64_t total = 0;
};

// A "progress DONE TOTAL" line (with or without its line end); empty for
// anything else, or numbers out of order (done > total, negative).
std::optional<ProgressLine> parseProgressLine(const QByteArray& line);

class ExportProgress {
public:
    // framesPerSecond: the project's rate (num/den), for the speed.
    ExportProgress(int64_t rateNum, int64_t rateDen);

    // A progress line arrived `elapsedMs` after the export started.
    void update(ProgressLine line, int64_t elapsedMs);

    int64_t done() const { return line_.done; }
    int64_t total() const { return line_.total; }
    // Seconds of the movie written per second; 0 until a frame is done.
    double speed() const;
    // The time the rest will take at the speed so far; empty until known.
    std::optional<int64_t> leftMs() const;
    // "1234 / 5000 frames · 2.4× real time · 0:12 left" (the parts known).
    QString text() const;

private:
    int64_t rateNum_;
    int64_t rateDen_;
    ProgressLine line_;
    // The first line's frames and time: the speed is measured from there, so
    // the seconds of opening the sources do not count as slow encoding.
    std::optional<ProgressLine> first_;
    int64_t firstMs_ = 0;
    int64_t lastMs_ = 0;
};

// "0:07", "12:34", "1:02:03".
QString clockText(int64_t ms);

}  // namespace trackdesk
