#pragma once
// One running OrxAVEdit, driven through its command console (ORX_COMMAND_STDIN=1):
// private settings and log folders, English texts, the sound device recording
// to a raw file unless told otherwise.

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class AppSession {
public:
    // The raw PCM file the session's sound device records to.
    static constexpr const char* kRecording = "audio.raw";

    struct Options;
    // The program on the virtual sound device paced in real time, with
    // latencyMs of buffer of its own (as a sound card has), recording what it
    // hears into `record`.
    static Options onRealTimeDevice(const QString& record, int latencyMs = 250);

    struct Options {
        // The ORX_WAVEOUT_DEVICE value; empty records into kRecording.
        QString device;
        // Extra "key=value" lines for settings.ini (a movie only plays when
        // asked unless they turn trackdesk.autoplay on).
        QStringList settings;
        QString language = QStringLiteral("en-US.ini");
        // A settings folder of an earlier session to run with again (its
        // settings.ini stays as that run left it); empty: a fresh one.
        QString configDir;
        // Keep standard error for standardError() instead of passing it on.
        bool captureStandardError = false;
        // ORX_LOG_LEVEL; empty: the program's default.
        QString logLevel = QStringLiteral("5");
        QStringList arguments;
        // Extra "NAME=value" entries for the program's environment.
        QStringList environment;
        // Run as an ordinary user even when the tests run as the super-user
        // (who reads every file whatever its permissions say).
        bool unprivileged = false;
    };

    // device, settings: as in Options.
    explicit AppSession(const QString& device = QString(), const QStringList& settings = {});
    explicit AppSession(const Options& options);
    ~AppSession();

    bool started() const { return started_; }
    // Runs one console line: the command's results; an empty list and ok=false
    // when the command is unknown or the program gave no answer in time.
    QStringList command(const QString& line, bool* ok = nullptr);
    // "key=value" results of a state command as a map.
    QMap<QString, QString> state(const QString& commandName);
    // Polls the state command until the predicate holds or the deadline passes.
    bool waitForState(const QString& commandName,
                      const std::function<bool(const QMap<QString, QString>&)>& done,
                      int deadlineMs, QMap<QString, QString>* last = nullptr);
    // Asks the program to quit; its exit code (-1 when it had to be killed).
    int quit();
    // Ends the program at once (SIGKILL), as a crash or a power cut would;
    // true once it is gone.
    bool kill();

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString configDir() const { return configDir_; }
    QString log() const;
    // What the program wrote on standard error so far (captureStandardError).
    QString standardError();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString configDir_;
    QByteArray standardError_;
    bool started_ = false;
};

// Environment the tests read: the program and the generated media.
QString binDir();
QString mediaFile(const QString& name);
// The whole of a file; empty when it cannot be read.
QByteArray fileContents(const QString& path);
// Now on the steady clock, in nanoseconds (the clock the program's records use).
int64_t steadyNs();
