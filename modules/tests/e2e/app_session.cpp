/*
 * Runs the editor as a child process and talks to it in lines over its standard input and output.
 * The constructor prepares a settings folder and an environment, starts the program and polls it
 * until its window is visible. Everything later goes through command(), which sends one line and
 * blocks for its reply; state() turns such a reply into a map and waitForState() repeats that
 * until a condition holds. The end comes through quit(), kill() or the destructor, which each do
 * nothing more once the process has ended.
 */
#include "app_session.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <chrono>

namespace {

constexpr int kAnswerDeadlineMs = 30000;
// How long a program asked to quit takes at most before it is taken to be
// asking something.
constexpr int kQuitAskMs = 3000;
// Applies twice in a row: to the start of the process and then to its window becoming visible.
constexpr int kStartDeadlineMs = 30000;

}  // namespace

QString binDir() { return qEnvironmentVariable("ORX_BIN_DIR"); }
QString mediaFile(const QString& name) {
    return qEnvironmentVariable("ORX_MEDIA_DIR") + '/' + name;
}

AppSession::AppSession(const QString& device, const QStringList& settings)
    : AppSession([&] {
          Options o;
          o.device = device;
          o.settings = settings;
          return o;
      }()) {}

AppSession::AppSession(const Options& options) {
    // With a folder given, the settings.ini in it is left alone, so options.language and
    // options.settings have no effect.
    configDir_ = options.configDir.isEmpty() ? path(QStringLiteral("config")) : options.configDir;
    QDir(dir_.path()).mkpath(QStringLiteral("log"));
    if (options.configDir.isEmpty()) {
        QDir().mkpath(configDir_);
        QFile settingsFile(configDir_ + QStringLiteral("/settings.ini"));
        if (settingsFile.open(QIODevice::WriteOnly)) {
            QStringList lines{QStringLiteral("language=") + options.language};
            // The default is written only if the caller has not set the key. Settings of
            // "trackdesk.autoplay=1" give the language line, then trackdesk.proxies=0, then
            // trackdesk.autoplay=1.
            if (options.settings
                    .filter(QRegularExpression(QStringLiteral("^trackdesk\\.autoplay=")))
                    .isEmpty())
                lines << QStringLiteral("trackdesk.autoplay=0");
            // Proxies are made on threads of their own and change what
            // scrubbing shows: only the tests of proxies ask for them.
            if (options.settings.filter(QRegularExpression(QStringLiteral("^trackdesk\\.proxies=")))
                    .isEmpty())
                lines << QStringLiteral("trackdesk.proxies=0");
            lines << options.settings;
            settingsFile.write("[General]\n" + lines.join('\n').toUtf8() + '\n');
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORX_COMMAND_STDIN"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORX_CONFIG_DIR"), configDir_);
    env.insert(QStringLiteral("ORX_LOG_DIR"), path(QStringLiteral("log")));
    // Removed rather than left alone, so that a level set in the tests' own environment does not
    // reach the program.
    if (options.logLevel.isEmpty())
        env.remove(QStringLiteral("ORX_LOG_LEVEL"));
    else
        env.insert(QStringLiteral("ORX_LOG_LEVEL"), options.logLevel);
    env.insert(QStringLiteral("ORX_WAVEOUT_DEVICE"),
               options.device.isEmpty() ? QStringLiteral("file:'%1',raw").arg(path(kRecording))
                                        : options.device);
    // Applied after the entries above, so a test can override them. The split is at the first '=',
    // which lets a value contain more of them; an entry without a name is skipped.
    for (const QString& entry : options.environment) {
        const int eq = entry.indexOf('=');
        if (eq > 0) env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process_.setProcessEnvironment(env);
    // Standard output stays readable either way, as the replies arrive there. When forwarded,
    // standard error goes to the tests' own and standardError() stays empty.
    process_.setProcessChannelMode(options.captureStandardError ? QProcess::SeparateChannels
                                                                : QProcess::ForwardedErrorChannel);
    QString program = binDir() + QStringLiteral("/OrxAVEdit");
    QStringList arguments = options.arguments;
    if (options.unprivileged && ::geteuid() == 0) {
        // The user "nobody" must reach the session's folders.
        for (const QString& sub : {QString(), QStringLiteral("log"), QStringLiteral("config")})
            QFile::setPermissions(path(sub), QFileDevice::Permissions(0x7777));
        // The super-user has just written this file, and the program running as another user must
        // be able to read and rewrite it.
        QFile::setPermissions(configDir_ + QStringLiteral("/settings.ini"),
                              QFileDevice::ReadOther | QFileDevice::WriteOther |
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // setpriv changes the user and then becomes the program, so process_ still refers to the
        // editor itself and kill() reaches it. The "--" keeps the program's arguments from being
        // read as setpriv's.
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
                    arguments;
        program = QStringLiteral("setpriv");
    }
    process_.start(program, arguments);
    // started_ stays false here, which is why tests check started() first.
    if (!process_.waitForStarted(kStartDeadlineMs)) return;
    // The console answers once the event loop runs and the window exists.
    started_ = waitForState(
        QStringLiteral("panelhub.state"),
        [](const QMap<QString, QString>& s) { return s.value("visible") == "1"; },
        kStartDeadlineMs);
}

QByteArray fileContents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

AppSession::~AppSession() {
    if (process_.state() == QProcess::NotRunning) return;
    // A test that ends with edits unsaved leaves the program asking whether
    // to keep them: the answer is to throw them away, not to wait the
    // question's deadline out.
    command(QStringLiteral("panelhub.quit"));
    // The state is checked first because waitForFinished is also false for a process that has
    // already ended.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(kQuitAskMs))
        command(QStringLiteral("trackdesk.answer discard"));
    quit();
}

AppSession::Options AppSession::onRealTimeDevice(const QString& record, int latencyMs) {
    Options options;
    // A device that is not empty replaces the default recording, so kRecording is not what this
    // run is told to write; the sound goes to `record`.
    options.device = QStringLiteral("virtual");
    options.environment << QStringLiteral("ORX_WAVEOUT_SPEED=1")
                        << QStringLiteral("ORX_WAVEOUT_LATENCY_MS=%1").arg(latencyMs)
                        << QStringLiteral("ORX_WAVEOUT_RECORD=") + record;
    return options;
}

// Replies carry no mark of their command and are matched by order alone, so one line is sent and
// answered at a time.
QStringList AppSession::command(const QString& line, bool* ok) {
    if (ok) *ok = false;
    if (process_.state() != QProcess::Running) return {};
    process_.write((line + '\n').toUtf8());
    // No event loop needs to run in the tests; this call pushes the line out.
    process_.waitForBytesWritten(kAnswerDeadlineMs);
    QDeadlineTimer deadline(kAnswerDeadlineMs);
    while (!deadline.hasExpired()) {
        while (process_.canReadLine()) {
            const QString reply = QString::fromUtf8(process_.readLine()).chopped(1);
            if (reply.startsWith(QLatin1String("mh! "))) return {};
            if (!reply.startsWith(QLatin1String("mh>"))) continue;  // other output of the program
            if (ok) *ok = true;
            const QString values = reply.mid(4);
            // "mh> a\tb" gives {"a", "b"}. A bare "mh>" is a success without results: an empty
            // list, but ok is true.
            return reply.size() <= 3 ? QStringList() : values.split('\t');
        }
        // Checked after the buffered lines are read, so a reply sent just before the program ended
        // still counts.
        if (process_.state() != QProcess::Running) return {};
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return {};
}

QMap<QString, QString> AppSession::state(const QString& commandName) {
    QMap<QString, QString> out;
    for (const QString& item : command(commandName)) {
        const int eq = item.indexOf('=');
        // Items without a key are dropped, and a repeated key keeps its last value. A failed
        // command gives an empty map, so predicates see empty strings.
        if (eq > 0) out.insert(item.left(eq), item.mid(eq + 1));
    }
    return out;
}

bool AppSession::waitForState(const QString& commandName,
                              const std::function<bool(const QMap<QString, QString>&)>& done,
                              int deadlineMs, QMap<QString, QString>* last) {
    // The state is asked for at least once, even with a deadline of 0. The deadline is checked
    // only between questions, and one unanswered question can take kAnswerDeadlineMs by itself, so
    // the whole wait can be longer.
    QDeadlineTimer deadline(deadlineMs);
    do {
        const QMap<QString, QString> s = state(commandName);
        // Stored before the predicate is tried, so after a timeout the caller can print the last
        // state seen.
        if (last) *last = s;
        if (done(s)) return true;
        if (process_.state() != QProcess::Running) return false;
        // Give the program time to move on before asking again.
        process_.waitForReadyRead(50);
    } while (!deadline.hasExpired());
    return false;
}

int AppSession::quit() {
    if (process_.state() == QProcess::NotRunning) return process_.exitCode();
    command(QStringLiteral("panelhub.quit"));
    process_.closeWriteChannel();
    // waitForFinished is false for a process that has ended already (here,
    // while the command waited for its answer).
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(kAnswerDeadlineMs)) {
        process_.kill();
        process_.waitForFinished(kAnswerDeadlineMs);
        return -1;
    }
    // A crash gives -1 as well, so it cannot pass for a clean exit code.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

bool AppSession::kill() {
    if (process_.state() == QProcess::NotRunning) return false;
    process_.kill();
    return process_.waitForFinished(kAnswerDeadlineMs);
}

QString AppSession::standardError() {
    // Reading empties the process's buffer, so the bytes are gathered here. Decoding them all
    // together keeps a character split between two reads whole.
    standardError_ += process_.readAllStandardError();
    return QString::fromUtf8(standardError_);
}

QString AppSession::log() const {
    QFile f(path(QStringLiteral("log/OrxAVEdit.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
