#include "qt_log_bridge.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "mh/interface.h"

MH_DECLARE_SLOT()

namespace orx {
namespace {

// Enough for what Qt says while the application object is being built.
constexpr size_t kEarlyLines = 64;

struct Line {
    int level;
    int sourceLine;
    std::string text;
};

std::mutex& earlyMutex() {
    static std::mutex m;
    return m;
}
std::deque<Line>& early() {
    static std::deque<Line> lines;
    return lines;
}

// Debug, information and warnings are details of the toolkit (level 5);
// critical messages are warnings of ours, fatal ones failures.
int levelOf(QtMsgType type) {
    switch (type) {
        case QtCriticalMsg:
            return 2;
        case QtFatalMsg:
            return 1;
        default:
            return 5;
    }
}

void write(const Line& line) {
    MH_LOG_AT(line.level, "qt", line.sourceLine, "%s", line.text.c_str());
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Line line{levelOf(type), context.line, {}};
    QByteArray text = message.toUtf8();
    if (context.category && std::strcmp(context.category, "default") != 0)
        text = QByteArray(context.category) + ": " + text;
    line.text = text.toStdString();
    if (mh_iface) {
        write(line);
    } else {
        std::lock_guard<std::mutex> lock(earlyMutex());
        if (early().size() == kEarlyLines) early().pop_front();
        early().push_back(std::move(line));
    }
    // Qt ends the process after a fatal message: that one must be seen.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "OrxAVEdit: %s\n", text.constData());
        std::fflush(stderr);
    }
}

}  // namespace

void installQtLogBridge() { qInstallMessageHandler(&handle); }

void flushEarlyQtMessages() {
    if (!mh_iface) return;
    std::deque<Line> lines;
    {
        std::lock_guard<std::mutex> lock(earlyMutex());
        lines.swap(early());
    }
    for (const Line& line : lines) write(line);
}

}  // namespace orx
