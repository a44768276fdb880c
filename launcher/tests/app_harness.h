#pragma once
// Runs the real OrxAVEdit as a user would, from a private application
// directory: the program copied (its directory is where it really lives),
// the libraries and language/ linked beside it, and the recording test module
// as modules/Trackdesk.so. Settings, log, temporary folder and working
// directory are private to each run.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orxtest {

struct RunResult {
    bool finished = false;  // false: still running at the deadline (then killed)
    bool crashed = false;
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};

using Records = std::vector<std::pair<std::string, std::string>>;

class AppHarness {
public:
    AppHarness();

    bool ready() const { return ready_; }
    QString appDir() const { return root_.path() + "/app"; }
    QString modulesDir() const { return appDir() + "/modules"; }
    QString tempDir() const { return root_.path() + "/tmp"; }
    QString workDir() const { return root_.path() + "/cwd"; }
    QString path(const QString& name) const { return root_.path() + "/" + name; }

    // Extra environment for the program (ORX_LOG_LEVEL is 5 unless set here).
    void setEnv(const QString& name, const QString& value) { env_.insert(name, value); }

    RunResult run(const QStringList& arguments, int deadlineMs = 60000);

    // Settings, through the module host's own store in the run's config folder.
    void seedSettings(const std::map<std::string, std::string>& values);
    std::optional<std::string> setting(const std::string& key);
    // A cache folder made as the program's caches make theirs, marker and all.
    bool makeCacheDir(const QString& dir);

    Records records() const;
    // The value of the first record with this key.
    std::optional<std::string> record(const std::string& key) const;
    bool hasRecords() const;
    QString logText() const;

private:
    template <typename Fn>
    void withHost(Fn&& fn);

    QTemporaryDir root_;
    QProcessEnvironment env_;
    bool ready_ = false;
};

// The file's raw bytes; empty when unreadable.
QByteArray readAll(const QString& path);

}  // namespace orxtest
