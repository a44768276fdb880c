#pragma once
// orxrender as a child process: the export runs outside the editor, so one
// that crashes takes nothing of the editor with it. Reads its "progress DONE
// TOTAL" lines as they come and keeps the one-line reason it gives on stderr.
//
// Cancel asks it to stop (SIGTERM, which it answers by removing its part file
// at the next frame); one that has not ended within kCancelGraceMs is killed
// and its part file removed here. Either way, finished() follows within a
// second. Destroying a running RenderProcess cancels it and waits.

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "export_progress.h"

namespace trackdesk {

struct RenderRequest {
    QString program;  // orxrender's path
    QString project;  // the .otio to render
    QString output;   // the movie; orxrender writes OUTPUT.part and renames it
    QString preset;
    bool overwrite = false;
    bool smart = false;  // the lossless cut where the project allows it
};

enum class RenderOutcome { Written, Failed, Cancelled };

// The render program beside the running one (build/bin/orxrender).
QString renderProgramPath();

class RenderProcess : public QObject {
    Q_OBJECT
public:
    static constexpr int kCancelGraceMs = 800;

    explicit RenderProcess(QObject* parent = nullptr);
    ~RenderProcess() override;

    // Starts the export; finished() reports a program that does not start.
    void start(const RenderRequest& request);
    void cancel();
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Milliseconds since start().
    int64_t elapsedMs() const { return clock_.isValid() ? clock_.elapsed() : 0; }
    // The process id while it runs (0 otherwise).
    qint64 processId() const { return process_.processId(); }

    // The argument list orxrender gets for a request.
    static QStringList arguments(const RenderRequest& request);

signals:
    void progressed(trackdesk::ProgressLine line);
    // message: for Failed, the program's reason (without "orxrender: ");
    // for Written, a note it gave (e.g. why the lossless cut was not taken).
    void finished(trackdesk::RenderOutcome outcome, const QString& message);

private:
    void readProgress();
    void readErrors();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onStartFailed(QProcess::ProcessError error);
    void forceEnd();
    void removePartFile();
    void report(RenderOutcome outcome, const QString& message);

    QProcess process_;
    QTimer killTimer_;
    QElapsedTimer clock_;
    RenderRequest request_;
    QByteArray stdoutTail_;
    QByteArray stderrTail_;
    QStringList notes_;  // the program's stderr lines, without its name
    bool cancelling_ = false;
    bool reported_ = true;
};

}  // namespace trackdesk
