/*
 * Builds a private application folder, runs the copied program in it as a child process and reads
 * back what the run left in its files. The settings helpers work differently: they start the
 * module host inside the test process on the same config folder, so that seeded values reach the
 * program and its own can be examined.
 */
#include "app_harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>

#include "mh/interface.h"

namespace orxtest {
namespace {

// An unset variable gives an empty string, which stops the constructor early.
QString binDir() { return QString::fromLocal8Bit(std::getenv("ORX_BIN_DIR")); }

}  // namespace

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

AppHarness::AppHarness() : env_(QProcessEnvironment::systemEnvironment()) {
    // Each early return leaves ready_ false, so a test must check ready() before it relies on the
    // folder.
    if (!root_.isValid() || binDir().isEmpty()) return;
    QDir root(root_.path());
    for (const char* sub : {"app/modules", "config", "log", "tmp", "cwd", "host-log"})
        if (!root.mkpath(sub)) return;

    if (!QFile::copy(QStringLiteral(ORX_TEST_PROGRAM), appDir() + "/OrxAVEdit")) return;
    const QDir bin(binDir());
    for (const QFileInfo& lib : bin.entryInfoList({"*.so", "*.so.*"}, QDir::Files))
        if (!QFile::link(lib.absoluteFilePath(), appDir() + "/" + lib.fileName())) return;
    if (!QFile::link(bin.filePath("language"), appDir() + "/language")) return;
    if (!QFile::copy(QStringLiteral(ORX_TEST_RECORDER), modulesDir() + "/Trackdesk.so")) return;

    env_.insert("ORX_CONFIG_DIR", path("config"));
    env_.insert("ORX_LOG_DIR", path("log"));
    env_.insert("ORX_LOG_LEVEL", "5");
    env_.insert("ORX_TEST_RECORD", path("record.txt"));
    env_.insert("TMPDIR", tempDir());
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    // A value inherited from the tester's shell would change which module names the program loads;
    // setEnv can still add it for one test.
    env_.remove("ORX_DEBUG_BUILD");
    ready_ = true;
}

RunResult AppHarness::run(const QStringList& arguments, int deadlineMs) {
    RunResult result;
    QProcess process;
    process.setProcessEnvironment(env_);
    process.setWorkingDirectory(workDir());
    process.setProgram(appDir() + "/OrxAVEdit");
    process.setArguments(arguments);
    process.start();
    // The deadline applies to each wait separately, not to the whole run. A program that does not
    // start leaves the defaults: not finished, exit code -1.
    if (!process.waitForStarted(deadlineMs)) return result;
    result.finished = process.waitForFinished(deadlineMs);
    if (!result.finished) {
        // Waits again so that the status and output below belong to an ended process. A killed one
        // also counts as crashed, so finished is what tells a missed deadline from a crash.
        process.kill();
        process.waitForFinished(deadlineMs);
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The host lives only for this call: fn must copy out what it needs and keep no reference to the
// interface.
template <typename Fn>
void AppHarness::withHost(Fn&& fn) {
    // The host reads its folders from the environment when it starts.
    const QByteArray config = path("config").toLocal8Bit();
    // A log folder of its own keeps this host's lines out of the file that logText reads.
    const QByteArray log = path("host-log").toLocal8Bit();
    // Changes the test process itself and stays set afterwards; the program gets env_, which was
    // copied at construction.
    setenv("ORX_CONFIG_DIR", config.constData(), 1);
    setenv("ORX_LOG_DIR", log.constData(), 1);
    char name[] = "launcher-test";
    char* argv[] = {name, nullptr};
    mh::InitModhost(1, argv);
    fn(*mh::GetInterface());
    mh::UninitModhost();
}

void AppHarness::seedSettings(const std::map<std::string, std::string>& values) {
    withHost([&](mh::Interface& host) {
        for (const auto& [key, value] : values) host.settings->set(key.c_str(), value.c_str());
    });
}

std::optional<std::string> AppHarness::setting(const std::string& key) {
    std::optional<std::string> result;
    withHost([&](mh::Interface& host) {
        bool found = false;
        const std::string text = host.settings->get(key.c_str(), &found);
        // An absent key gives nullopt, a key stored as empty gives an empty string.
        if (found) result = text;
    });
    return result;
}

bool AppHarness::makeCacheDir(const QString& dir) {
    bool made = false;
    withHost(
        [&](mh::Interface& host) { made = host.system->makeCacheDir(dir.toUtf8().constData()); });
    return made;
}

Records AppHarness::records() const {
    Records out;
    const QList<QByteArray> lines = readAll(path("record.txt")).split('\n');
    for (const QByteArray& line : lines) {
        // Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c". Lines without
        // one or with an empty key are skipped, which also covers a missing file.
        const int eq = line.indexOf('=');
        if (eq > 0) out.emplace_back(line.left(eq).toStdString(), line.mid(eq + 1).toStdString());
    }
    return out;
}

std::optional<std::string> AppHarness::record(const std::string& key) const {
    // The file is read afresh on each call; the temporary list lives until the loop ends, and the
    // value is copied on return.
    for (const auto& [k, v] : records())
        if (k == key) return v;
    return std::nullopt;
}

bool AppHarness::hasRecords() const { return QFileInfo::exists(path("record.txt")); }

QString AppHarness::logText() const {
    return QString::fromUtf8(readAll(path("log/OrxAVEdit.log")));
}

}  // namespace orxtest
