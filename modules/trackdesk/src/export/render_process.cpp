/*
 * Runs the render program as a child process and turns its output and exit into Qt signals.
 * start() launches it, whole stdout lines become progressed(), and stderr lines gather in notes_
 * until the end, when they may supply the message. onFinished(), or onStartFailed() when nothing
 * ran, picks the outcome, and report() lets one finished() through per start. cancel() first asks,
 * then killTimer_ forces the end.
 */
#include "render_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "texts.h"

namespace trackdesk {
namespace {

// The shell's convention of 128 plus the signal number: 2 for SIGINT, 15 for SIGTERM.
constexpr int kExitCancelledByInt = 130;
constexpr int kExitCancelledByTerm = 143;
// How much of a stream is kept while waiting for the end of a line: a line
// longer than this is no line of ours.
constexpr int kMaxLineBytes = 64 * 1024;

// The complete lines in `tail` (taken out of it), without their line ends.
QList<QByteArray> takeLines(QByteArray& tail) {
    // A read may stop in mid-line, so the rest waits in `tail` for the next one: "a\nb\nc" yields
    // a and b and leaves c.
    QList<QByteArray> lines;
    int start = 0;
    for (int end = tail.indexOf('\n'); end >= 0; end = tail.indexOf('\n', start)) {
        lines << tail.mid(start, end - start);
        start = end + 1;
    }
    tail.remove(0, start);
    if (tail.size() > kMaxLineBytes) tail.clear();
    return lines;
}

QString withoutProgramName(const QByteArray& line) {
    QString text = QString::fromUtf8(line).trimmed();
    const QString prefix = QStringLiteral("orxrender: ");
    if (text.startsWith(prefix)) text.remove(0, prefix.size());
    return text;
}

}  // namespace

QString renderProgramPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orxrender"));
}

RenderProcess::RenderProcess(QObject* parent) : QObject(parent) {
    killTimer_.setSingleShot(true);
    connect(&killTimer_, &QTimer::timeout, this, &RenderProcess::forceEnd);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &RenderProcess::readProgress);
    connect(&process_, &QProcess::readyReadStandardError, this, &RenderProcess::readErrors);
    connect(&process_, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &RenderProcess::onFinished);
    connect(&process_, &QProcess::errorOccurred, this, &RenderProcess::onStartFailed);
}

RenderProcess::~RenderProcess() {
    if (!running()) return;
    // Nobody is left to hear the outcome; the program still must not outlive
    // the editor or leave its part file.
    process_.disconnect(this);
    // Blocks for up to two grace periods, 800 ms each: one after the request, one after the kill.
    process_.terminate();
    if (!process_.waitForFinished(kCancelGraceMs)) {
        process_.kill();
        process_.waitForFinished(kCancelGraceMs);
    }
    removePartFile();
}

QStringList RenderProcess::arguments(const RenderRequest& request) {
    QStringList args{request.project, QStringLiteral("-o"),
                     request.output,  QStringLiteral("--preset"),
                     request.preset,  QStringLiteral("--progress")};
    if (request.overwrite) args << QStringLiteral("--overwrite");
    if (request.smart) args << QStringLiteral("--smart");
    return args;
}

void RenderProcess::start(const RenderRequest& request) {
    if (running()) return;
    request_ = request;
    // All state of the last run is reset before the launch; with reported_ still true, report()
    // would swallow a failure to start.
    stdoutTail_.clear();
    stderrTail_.clear();
    notes_.clear();
    cancelling_ = false;
    reported_ = false;
    clock_.start();
    process_.start(request.program, arguments(request), QIODevice::ReadOnly);
}

void RenderProcess::cancel() {
    // A second call returns here, so it cannot restart the timer and lengthen the grace time.
    if (!running() || cancelling_) return;
    cancelling_ = true;
    process_.terminate();
    killTimer_.start(kCancelGraceMs);
}

void RenderProcess::forceEnd() {
    if (running()) process_.kill();
}

void RenderProcess::readProgress() {
    stdoutTail_ += process_.readAllStandardOutput();
    for (const QByteArray& line : takeLines(stdoutTail_))
        if (const auto p = parseProgressLine(line)) emit progressed(*p);
}

void RenderProcess::readErrors() {
    stderrTail_ += process_.readAllStandardError();
    for (const QByteArray& line : takeLines(stderrTail_)) {
        const QString text = withoutProgramName(line);
        if (!text.isEmpty()) notes_ << text;
    }
}

void RenderProcess::onFinished(int exitCode, QProcess::ExitStatus status) {
    killTimer_.stop();
    // The pipes may still hold output that no ready signal announced, so both are drained before
    // the outcome is chosen.
    readProgress();
    readErrors();
    // A last line without a line end is still in the tail; it may be the reason itself.
    if (!stderrTail_.isEmpty()) notes_ << withoutProgramName(stderrTail_);
    // Done just as Cancel came: the movie is there, whole.
    if (status == QProcess::NormalExit && exitCode == 0)
        return report(RenderOutcome::Written, notes_.join(QLatin1Char('\n')));
    // Tested before the crash case, because a program ended by kill() also reports CrashExit, and
    // that is a cancel here.
    if (cancelling_ || (status == QProcess::NormalExit &&
                        (exitCode == kExitCancelledByInt || exitCode == kExitCancelledByTerm))) {
        // A program killed after the grace time had no chance to tidy up.
        removePartFile();
        return report(RenderOutcome::Cancelled, QString());
    }
    if (status == QProcess::CrashExit) {
        removePartFile();
        return report(RenderOutcome::Failed,
                      translated("the render program stopped unexpectedly", "export_crashed"));
    }
    // The last stderr line is taken as the reason; the exit code stands in when there was none.
    const QString reason =
        notes_.isEmpty()
            ? translated("the render program ended with code %1", "export_exit_code").arg(exitCode)
            : notes_.last();
    report(RenderOutcome::Failed, reason);
}

void RenderProcess::onStartFailed(QProcess::ProcessError error) {
    // After FailedToStart QProcess sends no finished(), so the outcome has to be reported from
    // here.
    if (error != QProcess::FailedToStart) return;  // the rest ends in finished()
    report(RenderOutcome::Failed,
           translated("cannot start the render program %1: %2", "export_no_program")
               .arg(request_.program, process_.errorString()));
}

void RenderProcess::removePartFile() {
    if (!request_.output.isEmpty()) QFile::remove(request_.output + QStringLiteral(".part"));
}

void RenderProcess::report(RenderOutcome outcome, const QString& message) {
    if (reported_) return;
    reported_ = true;
    emit finished(outcome, message);
}

}  // namespace trackdesk
