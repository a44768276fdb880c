/*
 * Turns the render's progress lines into the text under the bar. update() keeps the first and the
 * latest line with their times, and speed and time left both come from the difference between the
 * two.
 */
#include "export_progress.h"

#include <QByteArray>
#include <QList>
#include <algorithm>

#include "texts.h"

namespace trackdesk {

std::optional<ProgressLine> parseProgressLine(const QByteArray& line) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    // Two blanks in a row give an empty fourth word, so such a line is refused as well.
    if (words.size() != 3 || words[0] != "progress") return std::nullopt;
    bool doneOk = false, totalOk = false;
    ProgressLine p{words[1].toLongLong(&doneOk), words[2].toLongLong(&totalOk)};
    if (!doneOk || !totalOk || p.done < 0 || p.total < 0 || p.done > p.total) return std::nullopt;
    return p;
}

// A rate of zero or less falls back to 25/1, which keeps speed() from dividing by zero.
ExportProgress::ExportProgress(int64_t rateNum, int64_t rateDen)
    : rateNum_(rateNum > 0 ? rateNum : 25), rateDen_(rateDen > 0 ? rateDen : 1) {}

void ExportProgress::update(ProgressLine line, int64_t elapsedMs) {
    line_ = line;
    lastMs_ = elapsedMs;
    if (!first_) {
        first_ = line;
        firstMs_ = elapsedMs;
    }
}

// At 25 frames per second, going from 10 frames at 2000 ms to 60 at 3000 ms is 2 seconds of movie
// in 1 second: 2.0.
double ExportProgress::speed() const {
    if (!first_ || lastMs_ <= firstMs_ || line_.done <= first_->done) return 0.0;
    const double movieSeconds = double(line_.done - first_->done) * rateDen_ / rateNum_;
    return movieSeconds / (double(lastMs_ - firstMs_) / 1000.0);
}

// In the same example a frame takes 20 ms, so with a total of 110 the remaining 50 frames need
// 1000 ms.
std::optional<int64_t> ExportProgress::leftMs() const {
    if (!first_ || lastMs_ <= firstMs_ || line_.done <= first_->done) return std::nullopt;
    const double msPerFrame = double(lastMs_ - firstMs_) / double(line_.done - first_->done);
    return static_cast<int64_t>(msPerFrame * double(line_.total - line_.done) + 0.5);
}

QString ExportProgress::text() const {
    QString s = translated("%1 / %2 frames", "export_frames").arg(line_.done).arg(line_.total);
    if (const double x = speed(); x > 0)
        s += QStringLiteral(" · ") +
             translated("%1× real time", "export_speed").arg(x, 0, 'f', x < 10 ? 2 : 1);
    if (const auto left = leftMs())
        s += QStringLiteral(" · ") + translated("%1 left", "export_left").arg(clockText(*left));
    return s;
}

QString clockText(int64_t ms) {
    // Rounds up, so "0:00" appears when no time is left: 1 ms gives "0:01" and 61001 ms gives
    // "1:02".
    const int64_t seconds = (std::max<int64_t>(ms, 0) + 999) / 1000;
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QChar('0'))
            .arg(s, 2, 10, QChar('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar('0'));
}

}  // namespace trackdesk
