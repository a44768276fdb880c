#pragma once
// Runs host commands read line by line from a file descriptor (standard input)
// and prints their results, so that a test or a benchmark can drive the
// running program. Enabled only through the environment (ORX_COMMAND_STDIN=1).
//
// A line is "<command> [argument]": the argument is the rest of the line after
// one blank, passed as a text value (no value when absent). Each line gets one
// reply line on standard output:
//     mh> <value>\t<value>...     the command's results as text
//     mh! unknown <command>       no such command

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace mh {
class Commands;
}

namespace panelhub {

class CommandConsole : public QObject {
    Q_OBJECT
public:
    CommandConsole(mh::Commands* commands, int fd, QObject* parent = nullptr);

    // The reply line for one input line (without the line feed).
    static QByteArray run(mh::Commands* commands, const QByteArray& line);

private:
    void readAvailable();

    mh::Commands* commands_;
    int fd_;
    QSocketNotifier* notifier_;
    QByteArray pending_;
};

}  // namespace panelhub
